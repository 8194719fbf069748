#!/usr/bin/python3
"""Drives and inspects a running quenbypc through the accessibility bus (AT-SPI).

Used by scripts/screenshots and scripts/a11y-check, which start the demo under Xvfb with
a session bus and Qt's accessibility bridge switched on.

  atspi_demo.py login PASSWORD    log in through the login window
  atspi_demo.py wait-login        wait until the login window is ready
  atspi_demo.py wait-main         wait until the main window carries the store's caption
  atspi_demo.py extents NAME      print "x y w h" of the first control with this name
  atspi_demo.py extents NAME ROLE the same for the first of that role ("table", ...)
  atspi_demo.py press NAME        press the first button with this name
  atspi_demo.py check [WINDOW..]  list every input, button, list and table without a name
                                  (in the windows whose caption starts with one of the
                                  given texts; all of the program's windows without any);
                                  exit status 1 when any is found
"""

import sys
import time

import pyatspi

APP_NAME = "quenbypc"
TIMEOUT_S = 60

# The roles a store works with, which a screen reader must be able to name.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON: "button",
    pyatspi.ROLE_TOGGLE_BUTTON: "toggle button",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_RADIO_BUTTON: "radio button",
    pyatspi.ROLE_TEXT: "text input",
    pyatspi.ROLE_ENTRY: "text input",
    pyatspi.ROLE_PASSWORD_TEXT: "password input",
    pyatspi.ROLE_SPIN_BUTTON: "spin box",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_LIST: "list",
    pyatspi.ROLE_LIST_BOX: "list",
    pyatspi.ROLE_TABLE: "table",
    pyatspi.ROLE_TREE: "tree",
    pyatspi.ROLE_TREE_TABLE: "table",
    pyatspi.ROLE_SLIDER: "slider",
    pyatspi.ROLE_PAGE_TAB_LIST: "tab list",
}

# Children of these are cells, items and headers, named by their content: not walked.
ITEM_CONTAINERS = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST,
                   pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_COMBO_BOX}


def log(text):
    print(text, file=sys.stderr, flush=True)


def find_app():
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP_NAME:
                return app
        time.sleep(0.5)
    sys.exit(f"{APP_NAME} did not appear on the accessibility bus")


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount) if app.getChildAtIndex(i) is not None]


def walk(node, path=()):
    """Yields (node, path of names) for the node and its descendants."""
    try:
        name = node.name or ""
        role = node.getRole()
    except Exception:  # a node that went away while walking
        return
    here = path + (name or node.getRoleName(),)
    yield node, here
    if role in ITEM_CONTAINERS:
        return
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from walk(child, here)


def find(root, predicate):
    for node, _ in walk(root):
        try:
            if predicate(node):
                return node
        except Exception:
            continue
    return None


def wait_for(predicate_on_app, what):
    app = find_app()
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        for window in windows(app):
            found = find(window, predicate_on_app)
            if found is not None:
                return found
        time.sleep(0.5)
    sys.exit(f"not found: {what}")


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) or states.contains(pyatspi.STATE_VISIBLE)


def wait_login():
    field = wait_for(lambda n: n.getRole() == pyatspi.ROLE_PASSWORD_TEXT and showing(n), "the password field")
    # The opening checks of the login window keep the login button disabled until done.
    button = wait_for(lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "사용인증"
                      and n.getState().contains(pyatspi.STATE_ENABLED), "an enabled login button")
    return field, button


def login(password):
    field, button = wait_login()
    field.queryEditableText().setTextContents(password)
    # A push button's first action is its press.
    button.queryAction().doAction(0)


def wait_main():
    app = find_app()
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        for window in windows(app):
            if "VER:" in (window.name or "") and "퀸비 배달대행" in window.name:
                print(window.name)
                return
        time.sleep(0.5)
    sys.exit("the main window did not get the store's caption")


def named(name, role=None):
    return wait_for(lambda n: n.name == name and showing(n) and (role is None or n.getRoleName() == role),
                    f'"{name}"')


def extents(name, role=None):
    node = named(name, role)
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(box.x, box.y, box.width, box.height)


def press(name):
    node = wait_for(lambda n: n.name == name and n.getRole() == pyatspi.ROLE_PUSH_BUTTON, f'button "{name}"')
    node.queryAction().doAction(0)


def clues(node):
    """What helps a developer find an unnamed control: where it is, what it holds."""
    parts = []
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        parts.append(f"at {box.x},{box.y} {box.width}x{box.height}")
    except Exception:
        pass
    try:
        if node.description:
            parts.append(f'description "{node.description}"')
    except Exception:
        pass
    try:
        text = node.queryText()
        content = text.getText(0, min(text.characterCount, 24))
        if content:
            parts.append(f'holds "{content}"')
    except Exception:
        pass
    return f" ({', '.join(parts)})" if parts else ""


def check(captions):
    app = find_app()
    unnamed = []
    walked = 0
    for window in windows(app):
        title = window.name or ""
        if captions and not any(title.startswith(c) or c in title for c in captions):
            continue
        walked += 1
        for node, path in walk(window):
            try:
                role = node.getRole()
            except Exception:
                continue
            if role not in CONTROL_ROLES:
                continue
            if (node.name or "").strip():
                continue
            where = " > ".join(p for p in path[:-1] if p)
            shown = "" if showing(node) else " (hidden)"
            unnamed.append(f"{CONTROL_ROLES[role]} without a name{shown}{clues(node)}: {where}")
    if walked == 0:
        sys.exit("no window of the program to check")
    for line in unnamed:
        print(line)
    print(f"{len(unnamed)} unnamed control(s) in {walked} window(s)")
    return 1 if unnamed else 0


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    command, args = argv[1], argv[2:]
    if command == "login" and len(args) == 1:
        login(args[0])
    elif command == "wait-login":
        wait_login()
    elif command == "wait-main":
        wait_main()
    elif command == "extents" and len(args) in (1, 2):
        extents(*args)
    elif command == "press" and len(args) == 1:
        press(args[0])
    elif command == "check":
        return check(args)
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
