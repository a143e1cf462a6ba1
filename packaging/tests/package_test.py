#!/usr/bin/env python3
"""The Debian package as a user gets it: built from the build tree with CPack,
checked by lintian (no errors, no hardening tags), then unpacked with
dpkg-deb -x into an empty folder where the unpacked cangtou-cli and
cangtou-poemd must answer a poem from the unpacked index, found on their own
in usr/share/cangtou.

usage: package_test.py BUILD_DIR"""
import glob
import http.client
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

build = os.path.abspath(sys.argv[1])


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


for tool in ("cpack", "dpkg-deb", "lintian", "dpkg-shlibdeps"):
    if not shutil.which(tool):
        print(f"SKIP: {tool} is not installed (scripts/install-deps installs it)")
        sys.exit(77)

work = tempfile.mkdtemp(prefix="cangtou-package-")
try:
    made = run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                "-B", work], cwd=build)
    debs = glob.glob(os.path.join(work, "cangtou_*.deb"))
    if made.returncode != 0 or len(debs) != 1:
        fail("cpack did not make one package:\n" + made.stdout + made.stderr)
    deb = debs[0]
    print(f"{os.path.basename(deb)}: {os.path.getsize(deb) / 1e6:.1f} MB")

    control = run(["dpkg-deb", "--field", deb]).stdout
    print(control)
    depends = re.search(r"^Depends: (.*)$", control, re.M)
    if not depends:
        fail("no Depends field")
    for needed in ("libc6", "libqt6widgets6", "libcurl4", "libsdl2-mixer-2.0-0"):
        if needed not in depends.group(1):
            fail(f"Depends lacks {needed}: {depends.group(1)}")

    # --display-info: the hardening tags (no fortified functions, no BIND_NOW)
    # are only informational, and every program must have none of them.
    lint = run(["lintian", "--fail-on", "error", "--display-info", "--tag-display-limit", "0", deb])
    print("lintian:\n" + (lint.stdout + lint.stderr).strip())
    if lint.returncode != 0 or re.search(r"^E: ", lint.stdout, re.M):
        fail("lintian reports errors")
    hardening = re.findall(r"^\w: cangtou: (hardening-\S+ \S+)", lint.stdout, re.M)
    if hardening:
        fail("programs built without Debian's hardening: " + ", ".join(hardening))

    root = os.path.join(work, "root")
    os.mkdir(root)
    if run(["dpkg-deb", "-x", deb, root]).returncode != 0:
        fail("dpkg-deb -x failed")
    for path in ("usr/bin/cangtou", "usr/bin/cangtou-poemd", "usr/bin/cangtou-cli",
                 "usr/share/cangtou/verse.idx", "usr/share/cangtou/打字声.mp3",
                 "usr/share/cangtou/pinyin.txt",
                 "usr/share/applications/cangtou.desktop",
                 "usr/share/icons/hicolor/48x48/apps/cangtou.png",
                 "usr/share/icons/hicolor/scalable/apps/cangtou.svg",
                 "usr/lib/systemd/system/cangtou-poemd.service",
                 "usr/share/doc/cangtou/copyright",
                 "usr/share/man/man1/cangtou-poemd.1.gz"):
        if not os.path.isfile(os.path.join(root, path)):
            fail(f"the package lacks {path}")
    if not glob.glob(os.path.join(root, "usr/share/cangtou/背景/*.png")):
        fail("the package lacks the sample pictures")

    # No --index: each program must find the unpacked index by itself, with the
    # build tree out of sight.
    bindir = os.path.join(root, "usr/bin")
    cli = run([os.path.join(bindir, "cangtou-cli"), "张三", "--seed", "7"], cwd=work, timeout=60)
    lines = cli.stdout.splitlines()
    if cli.returncode != 0 or len(lines) < 4 or not lines[0].startswith("张") \
            or not lines[1].startswith("三"):
        fail(f"cangtou-cli answered {cli.returncode}:\n{cli.stdout}{cli.stderr}")
    print("cangtou-cli:\n" + "\n".join(lines[:4]))

    poemd = subprocess.Popen([os.path.join(bindir, "cangtou-poemd"), "--port", "0"], cwd=work,
                             stderr=subprocess.PIPE, text=True)
    try:
        start = poemd.stderr.readline()
        port = re.search(r"http://127\.0\.0\.1:(\d+)/", start)
        if not port or "/usr/share/cangtou/verse.idx" not in start:
            fail("cangtou-poemd did not start from the unpacked index: " + start)
        conn = http.client.HTTPConnection("127.0.0.1", int(port.group(1)), timeout=30)
        conn.request("GET", "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3")
        reply = conn.getresponse()
        page = reply.read().decode("gb18030")
        if reply.status != 200 or "commetcontentNew" not in page or "<b>张</b>" not in page:
            fail(f"cangtou-poemd answered {reply.status}:\n{page}")
        print("cangtou-poemd answered the program's request with a poem")
    finally:
        poemd.send_signal(signal.SIGTERM)
        code = poemd.wait(timeout=60)
    if code != 0:
        fail(f"cangtou-poemd exited with {code} on SIGTERM")
    print("PASS")
finally:
    shutil.rmtree(work, ignore_errors=True)
