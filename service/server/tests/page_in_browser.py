#!/usr/bin/python3
"""The service's pages in a real browser: Debian's chromium, headless, driven
through the DevTools protocol. The form page and a poem page are loaded at a
phone's size (390 x 844) and a laptop's (1280 x 800); at each, every control
must be at least 44 px tall, no text smaller than 16 px, nothing wider than
the screen, and the Chinese text laid out in a CJK font with real glyphs.

usage: page_in_browser.py POEMD INDEX [--screenshots DIR]
With --screenshots, also saves each whole page as DIR/service-form-phone.png
and so on."""
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    import websocket  # python3-websocket
except ImportError:
    print("SKIP: python3-websocket is not installed (scripts/install-deps installs it)")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
if not CHROMIUM:
    print("SKIP: chromium is not installed (scripts/install-deps installs it)")
    sys.exit(77)

poemd_path, index = sys.argv[1], sys.argv[2]
shots = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--screenshots" else None

SIZES = {"phone": (390, 844, True), "laptop": (1280, 800, False)}
PAGES = {
    "form": "/",
    "poem": "/fasong.php?w=%E5%BC%A0%E4%B8%89&num=7&type=1&yayuntype=3&seed=12",
}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def read_line_matching(stream, pattern, seconds):
    """The first line of a child's stream that matches, within seconds."""
    deadline = time.monotonic() + seconds
    os.set_blocking(stream.fileno(), False)
    pending = b""
    while time.monotonic() < deadline:
        chunk = stream.read()
        if chunk:
            pending += chunk
            for line in pending.decode(errors="replace").splitlines():
                m = re.search(pattern, line)
                if m:
                    return m
        time.sleep(0.05)
    return None


class DevTools:
    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def wait_event(self, name):
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == name:
                    del self.events[i]
                    return e
            self.events.append(json.loads(self.ws.recv()))


# In the page: the smallest control height, text sizes, overflow, and where
# the Chinese text of the heading and the poem went.
MEASURE = r"""(() => {
  const visible = e => { const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; };
  const controls = [...document.querySelectorAll('input, select, button, a')].filter(visible)
      .map(e => ({what: e.outerHTML.slice(0, 60), height: e.getBoundingClientRect().height}));
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.textContent.trim()) continue;
    const e = n.parentElement;
    if (!visible(e)) continue;
    texts.push({what: n.textContent.trim().slice(0, 20), size: parseFloat(getComputedStyle(e).fontSize)});
  }
  const range = document.createRange();
  const h1 = document.querySelector('h1').firstChild;
  range.setStart(h1, 0); range.setEnd(h1, 1);
  const glyph = range.getBoundingClientRect();
  const poem = document.querySelector('ul.poem');
  return {controls, texts,
          scrollWidth: document.documentElement.scrollWidth, innerWidth: window.innerWidth,
          glyph: {width: glyph.width, height: glyph.height,
                  size: parseFloat(getComputedStyle(h1.parentElement).fontSize)},
          poemLines: poem ? poem.innerText.split('\n').filter(s => s.trim()) : [],
          poemHeight: poem ? poem.getBoundingClientRect().height : 0};
})()"""


def fonts_for(dev, selector):
    root = dev.call("DOM.getDocument")["root"]["nodeId"]
    node = dev.call("DOM.querySelector", nodeId=root, selector=selector)["nodeId"]
    return dev.call("CSS.getPlatformFontsForNode", nodeId=node)["fonts"]


work = tempfile.mkdtemp(prefix="cangtou-browser-")
poemd = subprocess.Popen([poemd_path, "--port", "0", "--index", index, "--threads", "1"],
                         stderr=subprocess.PIPE)
browser = None
try:
    m = read_line_matching(poemd.stderr, r"serving http://127\.0\.0\.1:(\d+)/", 30)
    if not m:
        sys.exit("FAIL: cangtou-poemd did not start")
    base = f"http://127.0.0.1:{m.group(1)}"

    browser = subprocess.Popen(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--user-data-dir=" + os.path.join(work, "profile"),
         "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0", "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    m = read_line_matching(browser.stderr, r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", 60)
    if not m:
        sys.exit("FAIL: chromium did not open its DevTools port")
    with urllib.request.urlopen(f"http://127.0.0.1:{m.group(1)}/json/list", timeout=30) as r:
        page = next(t for t in json.load(r) if t["type"] == "page")
    dev = DevTools(page["webSocketDebuggerUrl"])
    for domain in ("Page", "DOM", "CSS"):
        dev.call(domain + ".enable")

    for size, (width, height, mobile) in SIZES.items():
        dev.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=1, mobile=mobile)
        for name, path in PAGES.items():
            where = f"{name} page at {width}x{height}"
            dev.call("Page.navigate", url=base + path)
            dev.wait_event("Page.loadEventFired")
            got = dev.call("Runtime.evaluate", expression=MEASURE, returnByValue=True)
            got = got["result"]["value"]
            check(got["controls"], f"{where}: no controls")
            for c in got["controls"]:
                check(c["height"] >= 44, f"{where}: control {c['height']:.0f} px tall: {c['what']}")
            for t in got["texts"]:
                check(t["size"] >= 16, f"{where}: text of {t['size']} px: {t['what']}")
            check(got["scrollWidth"] <= got["innerWidth"],
                  f"{where}: {got['scrollWidth']} px wide on a {got['innerWidth']} px screen")
            # A laid-out Han character is about as wide as its font is large.
            g = got["glyph"]
            check(0.8 * g["size"] <= g["width"] <= 1.6 * g["size"],
                  f"{where}: 藏 is {g['width']:.1f} px wide at {g['size']} px")
            for selector in ("h1",) + (("ul.poem div",) if name == "poem" else ()):
                fonts = fonts_for(dev, selector)
                cjk = sum(f["glyphCount"] for f in fonts if "CJK" in f["familyName"])
                check(cjk > 0, f"{where}: {selector} drawn without a CJK font: {fonts}")
            if name == "poem":
                lines = got["poemLines"]
                check(len(lines) == 4 and lines[0].startswith("张") and lines[1].startswith("三"),
                      f"{where}: poem lines {lines}")
            print(f"{where}: {len(got['controls'])} controls, smallest "
                  f"{min(c['height'] for c in got['controls']):.0f} px; smallest text "
                  f"{min(t['size'] for t in got['texts'])} px")
            if shots:
                # The whole page, not only what the screen shows.
                content = dev.call("Page.getLayoutMetrics")["cssContentSize"]
                full = dev.call("Page.captureScreenshot", format="png", captureBeyondViewport=True,
                                clip={"x": 0, "y": 0, "width": width, "scale": 1,
                                      "height": max(height, content["height"])})
                with open(os.path.join(shots, f"service-{name}-{size}.png"), "wb") as f:
                    f.write(base64.b64decode(full["data"]))
finally:
    for child in (browser, poemd):
        if child:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(timeout=30)
            except subprocess.TimeoutExpired:
                child.kill()
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit(1)
print("PASS")
