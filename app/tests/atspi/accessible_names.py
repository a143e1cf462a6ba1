#!/usr/bin/env python3
"""Reads the running program's controls through AT-SPI, as a screen reader
does, and checks what they are called: the name field "姓名", the drop-down
"背景图片", the header and poem labels by their whole texts (that they are so
named from the start of the typing is pinned by the logic's tests, without
timing). Drives the press itself through AT-SPI (the field's text, the
button's action). Then opens 保存为图片… from the poem's menu (xdotool) and
reads Qt's own file dialog: its buttons, labels, tool buttons and column
headings in Chinese, no English word among them. Exit code 0 when every
check holds."""
import re
import subprocess
import sys
import time

import pyatspi


def find_app(name, seconds=120):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    sys.exit(f"no application {name!r} on the accessibility bus")


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def main():
    app = find_app(sys.argv[1] if len(sys.argv) > 1 else "cangtou")
    failures = []

    def check(what, ok):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    nodes = list(descendants(app))
    by_role = lambda role: [n for n in nodes if n.getRole() == role]
    edits = by_role(pyatspi.ROLE_ENTRY) + by_role(pyatspi.ROLE_TEXT)
    combos = by_role(pyatspi.ROLE_COMBO_BOX)
    buttons = [n for n in by_role(pyatspi.ROLE_PUSH_BUTTON) if n.name == "生成"]
    check("the name field is called 姓名", [e.name for e in edits] == ["姓名"])
    check("the drop-down is called 背景图片", [c.name for c in combos] == ["背景图片"])
    check("the button is called 生成", len(buttons) == 1)
    if failures:
        sys.exit(1)

    edits[0].queryEditableText().setTextContents("张三")
    buttons[0].queryAction().doAction(0)

    # The labels in their order on the window: the header, then the lines.
    def labels():
        found = [n for n in descendants(app) if n.getRole() == pyatspi.ROLE_LABEL]
        found = [n for n in found if n.queryComponent().getExtents(pyatspi.WINDOW_COORDS).width == 580]
        return sorted(found, key=lambda n: n.queryComponent().getExtents(pyatspi.WINDOW_COORDS).y)

    end = time.time() + 30
    names = []
    while time.time() < end:
        found = labels()
        names = [n.name for n in found]
        if len(names) == 5 and all(names[1:]):
            break
        time.sleep(0.1)
    print("labels:", names)
    check("five labels", len(names) == 5)
    check("the header label is the whole header", names[:1] == ["姓名：张三"])
    lines_whole = len(names) == 5 and all(n.endswith(("，", "。")) and "|" not in n for n in names[1:])
    check("each poem label is named by its whole line", lines_whole)
    if failures:
        sys.exit(1)

    save_dialog_speaks_chinese(app, check)
    sys.exit(1 if failures else 0)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def save_dialog_speaks_chinese(app, check):
    """The poem's menu by a right click, its second item (保存为图片…) by keys."""
    window = xdotool("search", "--name", "^藏头诗$").split()[:1]
    geometry = dict(v.split("=") for v in xdotool("getwindowgeometry", "--shell", *window).split())
    x, y = int(geometry["X"]), int(geometry["Y"])
    xdotool("mousemove", str(x + 300), str(y + 360), "click", "3")
    time.sleep(0.5)
    xdotool("key", "Down", "Down", "Return")
    dialog = None
    end = time.time() + 30
    while dialog is None and time.time() < end:
        dialog = next((n for n in app if n is not None and n.name == "保存为图片"), None)
        time.sleep(0.2)
    check("the save dialog opened", dialog is not None)
    if dialog is None:
        return
    time.sleep(0.5)
    # Qt's own words: what buttons, labels and headings say (file and folder
    # names are the person's, not Qt's).
    roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL, pyatspi.ROLE_COLUMN_HEADER,
             pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
    words = [n.name for n in descendants(dialog) if n.getRole() in roles and n.name]
    print("save dialog:", words)
    english = [w for text in words for w in re.findall(r"[A-Za-z]{2,}", text)
               if w.lower() != "png"]
    print(f"English words in the save dialog: {len(english)} {english}")
    check("the save dialog has 保存 and 取消", {"保存", "取消"} <= {w.replace("&", "").split("(")[0] for w in words})
    check("no English word in the save dialog", not english)
    xdotool("key", "Escape")


if __name__ == "__main__":
    main()
