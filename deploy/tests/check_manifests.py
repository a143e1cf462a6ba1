#!/usr/bin/python3
"""What can be checked of deploy/ without a cluster or a load balancer: the
Kubernetes files parse as YAML and agree with each other and with the
service (labels, names, ports, probe paths, the program's options, the drain
fitting the grace period); the nginx file names the checked paths.

usage: check_manifests.py DEPLOY_DIR POEMD"""
import os
import re
import subprocess
import sys

try:
    import yaml  # python3-yaml
except ImportError:
    print("SKIP: python3-yaml is not installed (scripts/install-deps installs it)")
    sys.exit(77)

deploy, poemd = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


docs = {}
kube = os.path.join(deploy, "kubernetes")
for name in sorted(os.listdir(kube)):
    if name.endswith(".yaml"):
        with open(os.path.join(kube, name), encoding="utf-8") as f:
            for doc in yaml.safe_load_all(f):
                docs[doc["kind"]] = doc
check(set(docs) == {"Deployment", "Service", "HorizontalPodAutoscaler", "PodDisruptionBudget"},
      f"kinds: {sorted(docs)}")

deployment = docs["Deployment"]
labels = deployment["spec"]["template"]["metadata"]["labels"]
check(deployment["spec"]["selector"]["matchLabels"].items() <= labels.items(),
      "the Deployment's selector does not match its pods")
for kind in ("Service", "PodDisruptionBudget"):
    spec = docs[kind]["spec"]
    selector = spec["selector"].get("matchLabels", spec["selector"])
    check(selector.items() <= labels.items(), f"the {kind} selects no pod of the Deployment")
target = docs["HorizontalPodAutoscaler"]["spec"]["scaleTargetRef"]
check(target["kind"] == "Deployment" and target["name"] == deployment["metadata"]["name"],
      "the autoscaler scales something else")
hpa_min = docs["HorizontalPodAutoscaler"]["spec"]["minReplicas"]
check(docs["PodDisruptionBudget"]["spec"].get("maxUnavailable", 0) < hpa_min,
      "the disruption budget allows every pod to go")

pod = deployment["spec"]["template"]["spec"]
container = pod["containers"][0]
args = container["args"]
options = dict(zip(args[::2], args[1::2]))
port = container["ports"][0]
check(options.get("--port") == str(port["containerPort"]), "the program listens elsewhere")
check(options.get("--listen") == "0.0.0.0", "the program listens on loopback only")
check(docs["Service"]["spec"]["ports"][0]["targetPort"] in (port["name"], port["containerPort"]),
      "the Service points at another port")
for probe, path in (("readinessProbe", "/readyz"), ("livenessProbe", "/healthz")):
    got = container[probe]["httpGet"]
    check(got["path"] == path and got["port"] in (port["name"], port["containerPort"]),
          f"{probe} asks {got}")
check("cpu" in container["resources"]["requests"] and
      "memory" in container["resources"]["requests"], "no resource requests")
pre_stop = int(container["lifecycle"]["preStop"]["exec"]["command"][-1])
check(pre_stop + int(options["--drain-seconds"]) < pod["terminationGracePeriodSeconds"],
      "preStop and the drain do not fit in the grace period")

# The options the manifest passes are the program's own.
usage = subprocess.run([poemd, "--help"], capture_output=True, text=True).stdout
for option in options:
    check(re.search(rf"^\s+{re.escape(option)}\b", usage, re.M), f"cangtou-poemd has no {option}")

with open(os.path.join(deploy, "nginx", "cangtou.conf"), encoding="utf-8") as f:
    nginx = f.read()
for needed in ("upstream cangtou", "keepalive ", "proxy_next_upstream error timeout",
               'proxy_set_header Connection ""', "proxy_http_version 1.1", "location = /readyz"):
    check(needed in nginx, f"cangtou.conf lacks {needed}")

if failures:
    sys.exit(1)
print(f"PASS: {len(docs)} Kubernetes objects and cangtou.conf agree")
