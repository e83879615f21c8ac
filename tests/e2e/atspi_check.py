#!/usr/bin/python3
"""Numerka through the accessibility bus, as a screen reader finds it.

    atspi_check.py NUMERKA WORK_FOLDER

Listens for the events a screen reader listens for, starts NUMERKA from its
folder (process id in WORK_FOLDER/numerka.pid, output in numerka.log), reads
the trees of both windows, then types with xdotool and follows what is
announced, also after clicks on the push-pin. Prints "ok - ..." for each check that held and "not ok - ..." for
the first that did not (exit code 1); WORK_FOLDER/check.passed gets the number
that held. Run by run_atspi.sh inside a private D-Bus session with the
accessibility bus switched on and an X server in DISPLAY. Every wait is
bounded.
"""

import os
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# Seconds to wait for anything the program or the bus does.
LIMIT = 20

# The main window's controls in their order, as a screen reader reads them:
# role, name, description. The buttons and the push-pin are described by
# their tooltips; the announcer, last, is a notification named by its text.
MAIN_CONTROLS = [
    (pyatspi.ROLE_TEXT, "Výraz", "Napište výraz, Enter spočítá"),
    (pyatspi.ROLE_PUSH_BUTTON, "Spočítat", "Spočítat ( Enter )"),
    (pyatspi.ROLE_TEXT, "Výsledek", "Výsledek posledního výpočtu"),
    (pyatspi.ROLE_PUSH_BUTTON, "Vynulovat", "Vynulovat ( Esc )"),
    (pyatspi.ROLE_CHECK_BOX, "Vždy na vrchu", "Vždy na vrchu (Stay on top)"),
    (pyatspi.ROLE_PUSH_BUTTON, "Tipy a klávesy", "Zobrazí nebo skryje okno s tipy"),
    (pyatspi.ROLE_NOTIFICATION, "", ""),
]
TIPS_LINES = [
    "Enter        - Provede výpočet a výsledek uloží do schránky.",
    "Ctrl + Enter - Přenese výpočet do kolonky pro zadávání řetězce a ",
    "               výsledek uloží do schránky.",
    "Esc          - Vše vynuluje. ",
    "Alt + Left   - Historie zpět.",
    "Alt + Right  - Historie vpřed.",
]
DIVISION_BY_ZERO = "Error: Dělení nulou."

# The event a screen reader speaks a notification on: it has appeared.
ANNOUNCEMENT_EVENT = "object:state-changed:showing"
PIN_EVENT = "object:state-changed:checked"
FOCUS_EVENT = "object:state-changed:focused"
# A screen reader follows the active window by these; it speaks a focus change
# only inside the window it holds for active.
ACTIVATE_EVENT = "window:activate"
DEACTIVATE_EVENT = "window:deactivate"


class Failed(Exception):
    pass


passed = 0


def ok(what):
    global passed
    passed += 1
    print("ok - " + what, flush=True)


def fail(what):
    raise Failed(what)


def expect(condition, what):
    if not condition:
        fail(what)


# The bus client (libatspi) caches names and states and updates them from
# the program's change events, which the check does not all listen for (and
# Qt 6.4's name-change event carries no text): it asks the program afresh.
def fresh(obj):
    obj.clear_cache()
    return obj


def name(obj):
    return fresh(obj).name


def has_state(obj, state):
    return fresh(obj).getState().contains(state)


def text_of(obj):
    return fresh(obj).queryText().getText(0, -1)


class Seen:
    """One event from the program, with its source's role and name then."""

    def __init__(self, event):
        self.type = event.type
        self.detail1 = event.detail1
        self.source = event.source
        self.role = self.source.getRole()
        self.name = name(self.source)


events = []


def on_event(event):
    try:
        events.append(Seen(event))
    except Exception:  # the source went away meanwhile
        pass


def pump_until(what, predicate, limit=LIMIT):
    """Lets the bus deliver events until predicate() is true."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + limit
    while True:
        while context.pending():
            context.iteration(False)
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"timed out after {limit}s waiting for {what}")
        time.sleep(0.02)


def pump_for(seconds):
    """Lets the bus deliver events for a while."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def announcements(since):
    """The texts announced since events[since]: each notification that
    appeared (showing 1), with the name it had."""
    return [
        seen.name
        for seen in events[since:]
        if seen.type == ANNOUNCEMENT_EVENT
        and seen.detail1 == 1
        and seen.role == pyatspi.ROLE_NOTIFICATION
    ]


def withdrawn(since):
    return any(
        seen.type == ANNOUNCEMENT_EVENT
        and seen.detail1 == 0
        and seen.role == pyatspi.ROLE_NOTIFICATION
        for seen in events[since:]
    )


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=LIMIT)


def keys(*names):
    xdotool("key", "--delay", "40", *names)


def type_text(text):
    xdotool("type", "--delay", "40", text)


def window_id(title):
    found = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", title],
        capture_output=True, text=True, timeout=LIMIT,
    ).stdout.split()
    return found[0] if found else None


def active_window():
    return subprocess.run(
        ["xdotool", "getactivewindow"], capture_output=True, text=True, timeout=LIMIT
    ).stdout.strip()


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Numerka":
            return app
    return None


def frames(app):
    found = {}
    for i in range(fresh(app).childCount):
        child = app.getChildAtIndex(i)
        if child is not None:
            found[name(child)] = child
    return found


def children(obj):
    fresh(obj)
    return [obj.getChildAtIndex(i) for i in range(obj.childCount)]


def describe(obj):
    fresh(obj)
    return (obj.getRole(), obj.name, obj.description)


def check_main_window(main):
    expect(main.getRole() == pyatspi.ROLE_FRAME,
           f"the main window's role is {main.getRoleName()}, not frame")
    expect(describe(main)[1:] == ("Numerka", "Kalkulačka"),
           f"the main window reads {describe(main)[1:]}")
    ok('the main window is a frame named "Numerka", described "Kalkulačka"')

    controls = [describe(child) for child in children(main)]
    expect(controls == MAIN_CONTROLS,
           "the main window's controls read\n  " +
           "\n  ".join(f"{str(r)}, {n!r}, {d!r}" for r, n, d in controls))
    ok("each control of the main window has its role, name and description")

    pin = children(main)[4]
    expect(not has_state(pin, pyatspi.STATE_CHECKED), "the push-pin starts checked")
    expect(not has_state(pin, pyatspi.STATE_FOCUSABLE), "the push-pin can take the focus")
    ok("the push-pin exposes its checked state (not checked) and takes no focus")


def check_tips_window(tips):
    expect(tips.getRole() == pyatspi.ROLE_FRAME,
           f"the tips window's role is {tips.getRoleName()}, not frame")
    panel = children(tips)
    expect(len(panel) == 1 and panel[0].getRole() == pyatspi.ROLE_PANEL,
           "the tips window does not hold one panel")
    inside = children(panel[0])
    expect([describe(c)[:2] for c in inside] ==
           [(pyatspi.ROLE_CHECK_BOX, "Příště již nezobrazovat."), (pyatspi.ROLE_TEXT, "Tipy")],
           f"the tips panel holds {[describe(c) for c in inside]}")
    text = text_of(inside[1])
    for line in TIPS_LINES:
        expect(line in text, f"the tips text lacks the line {line!r}; it reads {text!r}")
    ok('the tips window: a frame with the check box by its caption and the text "Tipy", '
       "readable through the text interface")


def answer(action, expected, result_field, what):
    """Plays action and waits until the result field shows expected and the
    notification has appeared once with it."""
    mark = len(events)
    action()
    pump_until(f'"{expected}" in the result field',
               lambda: text_of(result_field) == expected)
    pump_until(f'the announcement of "{expected}" ({ANNOUNCEMENT_EVENT})',
               lambda: announcements(mark))
    # Whatever else arrives for the action arrives with these events.
    pump_for(0.3)
    expect(announcements(mark) == [expected],
           f"{what}: announced {announcements(mark)}, not [{expected!r}]")
    ok(f'{what}: the result field shows "{expected}", and the notification '
       f"appears ({ANNOUNCEMENT_EVENT}) named \"{expected}\"")


def main():
    numerka, work = sys.argv[1], sys.argv[2]
    pyatspi.Registry.registerEventListener(
        on_event, ANNOUNCEMENT_EVENT, PIN_EVENT, FOCUS_EVENT, ACTIVATE_EVENT, DEACTIVATE_EVENT)

    env = dict(os.environ)
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)  # on through the bus alone
    with open(os.path.join(work, "numerka.log"), "ab") as log:
        program = subprocess.Popen([numerka], stdout=log, stderr=subprocess.STDOUT, env=env,
                                   cwd=os.path.dirname(numerka))
    with open(os.path.join(work, "numerka.pid"), "w") as pid:
        pid.write(str(program.pid))
    try:
        run(program)
    finally:
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                program.kill()


def run(program):
    app = pump_until("Numerka on the accessibility bus", find_application)
    pump_until("both windows on the bus",
               lambda: {"Numerka", "Numerka - Tipy & Triky"} <= frames(app).keys())
    ok("Numerka joins the accessibility bus switched on before it started")
    windows = frames(app)
    main_window = windows["Numerka"]
    check_main_window(main_window)
    check_tips_window(windows["Numerka - Tipy & Triky"])

    controls = children(main_window)
    input_field, equals, result_field, pin, notification = (
        controls[0], controls[1], controls[2], controls[4], controls[6])
    expect(not has_state(notification, pyatspi.STATE_SHOWING),
           "the notification shows before any answer")

    # The tips window takes the focus at the first activation; the main
    # window, activated again, keeps it.
    main_id = pump_until("the main window on the screen", lambda: window_id("^Numerka$"))
    tips_id = pump_until("the tips window on the screen",
                         lambda: window_id("^Numerka - Tipy & Triky$"))
    pump_until("the tips window to take the focus", lambda: active_window() == tips_id)
    xdotool("windowactivate", "--sync", main_id)
    pump_until("the input field to have the focus",
               lambda: has_state(input_field, pyatspi.STATE_FOCUSED))

    answer(lambda: (type_text("2+3"), keys("Return")), "5", result_field, "2+3 and Enter")
    expect(has_state(notification, pyatspi.STATE_SHOWING) and name(notification) == "5",
           'the notification is not showing "5" after the announcement')
    answer(lambda: keys("Return"), "5", result_field, "Enter again (the same answer)")

    mark = len(events)
    keys("Escape")
    pump_until("the result field to be emptied", lambda: text_of(result_field) == "")
    pump_until("the notification to be taken back", lambda: withdrawn(mark))
    pump_for(0.3)
    expect(announcements(mark) == [], f"Esc announced {announcements(mark)}")
    expect(not has_state(notification, pyatspi.STATE_SHOWING),
           "the notification still shows after Esc")
    ok("Esc empties the result field and announces nothing")

    answer(lambda: (type_text("1/0"), keys("Return")), DIVISION_BY_ZERO, result_field,
           "1/0 and Enter (an error)")
    answer(lambda: (keys("Escape"), type_text("7*6"), keys("Return")), "42", result_field,
           "7*6 and Enter")
    answer(lambda: keys("alt+Left"), "5", result_field, "Alt+Left (a step back in the history)")
    answer(lambda: keys("alt+Right"), "42", result_field, "Alt+Right (a step forward)")
    answer(lambda: (keys("Escape"), type_text("6/3"), keys("ctrl+Return")), "2", result_field,
           "6/3 and Ctrl+Enter")
    answer(lambda: (keys("Escape"), type_text("9-4"), keys("Tab", "Return")), "5", result_field,
           '9-4 and "=" (Enter on the focused button)')
    pump_until("the focus back in the input field",
               lambda: has_state(input_field, pyatspi.STATE_FOCUSED))
    expect(has_state(equals, pyatspi.STATE_FOCUSABLE), '"=" cannot take the focus')

    # The push-pin, clicked where the bus says it is on the screen: twice with
    # the tips window shown, twice with it hidden. After each click the
    # screen reader must still hear the window: it stays the active window
    # (or is announced as active again), Tab and Shift+Tab announce the
    # controls they reach, and the next answer is announced.
    for tips_shown in (True, False):
        if not tips_shown:
            hide_tips_window(tips_id, main_id, input_field)
        for checked in (1, 0):
            click_pin(pin, checked, main_window, result_field, tips_shown)
            focus_moves(input_field, equals, tips_shown, checked)
            keys("Escape")
            pump_until("the result field to be emptied", lambda: text_of(result_field) == "")
            answer(lambda: (type_text("2+3"), keys("Return")), "5", result_field,
                   f"after the push-pin's click to {checked}, "
                   f"{'with' if tips_shown else 'without'} the tips window, 2+3 and Enter")
    expect(program.poll() is None, "the program ended during the check")


def above(title):
    """Does the window manager keep the window of this title above the others?"""
    window = window_id(title)
    if window is None:
        return False
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"],
                           capture_output=True, text=True, timeout=LIMIT).stdout
    return "_NET_WM_STATE_ABOVE" in state


def hide_tips_window(tips_id, main_id, input_field):
    xdotool("windowactivate", "--sync", tips_id)
    keys("Escape")
    pump_until("the tips window to be hidden", lambda: window_id("^Numerka - Tipy & Triky$") is None)
    xdotool("windowactivate", "--sync", main_id)
    pump_until("the input field to have the focus",
               lambda: has_state(input_field, pyatspi.STATE_FOCUSED))


def click_pin(pin, checked, main_window, result_field, tips_shown):
    """Clicks the push-pin (it is up when checked is 1, down when 0) with the
    focus in the input field; the pin's state, the window manager's and the
    window's activation follow, and the result field keeps its text."""
    mark = len(events)
    shown = text_of(result_field)
    x, y, width, height = fresh(pin).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # (No --sync: it waits for a motion, and the second click has none.)
    xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
    pump_until(f"{PIN_EVENT} {checked} from the push-pin",
               lambda: any(seen.type == PIN_EVENT and seen.detail1 == checked
                           and seen.role == pyatspi.ROLE_CHECK_BOX
                           and seen.name == "Vždy na vrchu" for seen in events[mark:]))
    expect(has_state(pin, pyatspi.STATE_CHECKED) == bool(checked),
           "the push-pin's state does not follow the click")
    pump_until(f"the window manager to {'keep' if checked else 'stop keeping'} the window above",
               lambda: above("^Numerka$") == bool(checked))
    pump_until("the main window to be active for the screen reader after the click",
               lambda: has_state(main_window, pyatspi.STATE_ACTIVE))
    # Whatever else arrives for the click arrives with these events.
    pump_for(0.5)
    main_events = [seen.type for seen in events[mark:]
                   if seen.type in (ACTIVATE_EVENT, DEACTIVATE_EVENT) and seen.name == "Numerka"]
    expect(not main_events or main_events[-1] == ACTIVATE_EVENT,
           f"the main window was deactivated and not announced as active again: {main_events}")
    moved = [seen.name for seen in events[mark:] if seen.type == FOCUS_EVENT and seen.detail1 == 1]
    expect(moved == [], f"the click moved the focus to {moved}")
    expect(announcements(mark) == [], f"the push-pin repeated an announcement: {announcements(mark)}")
    expect(text_of(result_field) == shown, "the push-pin changed the result field")
    ok(f"the push-pin's click {'with' if tips_shown else 'without'} the tips window: "
       f"{PIN_EVENT} {checked}, the window {'above the others' if checked else 'back to normal'}, "
       "still active with the focus in place, no announcement repeated")


def focus_moves(input_field, equals, tips_shown, checked):
    """Tab and Shift+Tab from the input field: each control reached says so."""
    for key, control, what in (("Tab", equals, "Spočítat"), ("shift+Tab", input_field, "Výraz")):
        mark = len(events)
        keys(key)
        pump_until(f"{FOCUS_EVENT} 1 from \"{what}\" after {key}",
                   lambda: any(seen.type == FOCUS_EVENT and seen.detail1 == 1
                               and seen.name == what for seen in events[mark:]))
        expect(has_state(control, pyatspi.STATE_FOCUSED), f'"{what}" is not focused after {key}')
    ok(f"after the push-pin's click to {checked} {'with' if tips_shown else 'without'} the tips "
       f'window, Tab announces "Spočítat" and Shift+Tab "Výraz" ({FOCUS_EVENT})')


if __name__ == "__main__":
    code = 0
    try:
        main()
    except Failed as failure:
        print(f"not ok - {failure}", flush=True)
        code = 1
    with open(os.path.join(sys.argv[2], "check.passed"), "w") as count:
        count.write(str(passed))
    sys.exit(code)
