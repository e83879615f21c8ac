#!/usr/bin/env bash
# End-to-end: Numerka as a screen reader finds it. In a D-Bus session of its
# own, with the accessibility bus (at-spi2-core) switched on as a screen
# reader switches it on, the built program runs in a real X server (Xvfb,
# openbox) and atspi_check.py reads it through the real bus (pyatspi): the
# roles, names and states of both windows, the announcements of the answers
# while it types with xdotool, and the focus and answers after clicks on the
# push-pin.
#
#   run_atspi.sh NUMERKA OUTPUT_FOLDER
#
# Every wait is bounded; everything started here is ended on the way out.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_atspi.sh NUMERKA OUTPUT_FOLDER}")
out=${2:?usage: run_atspi.sh NUMERKA OUTPUT_FOLDER}
here=$(cd "$(dirname "$0")" && pwd)

# A private session bus: the accessibility bus it starts, and what the
# program and the check find on it, belong to this test alone. The buses'
# own messages go to OUTPUT_FOLDER/atspi-buses.log; this script's output
# goes where it went.
if [ -z "${NUMERKA_ATSPI_SESSION:-}" ]; then
    command -v dbus-run-session >/dev/null ||
        { echo "missing tool: dbus-run-session (scripts/deps.sh test installs it)"; exit 1; }
    mkdir -p "$out"
    exec 3>&1 4>&2
    NUMERKA_ATSPI_SESSION=1 exec dbus-run-session -- bash "$0" "$numerka" "$out" \
        >"$out/atspi-buses.log" 2>&1
fi
exec 1>&3 2>&4 3>&- 4>&-

rm -f "$out/failure.png"
source "$here/x_session.sh"
need_tools Xvfb openbox xdotool xprop xwininfo dbus-send import
# Debian's own Python, where python3-pyatspi installs the module.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null ||
    { echo "missing: $python with pyatspi (scripts/deps.sh test installs python3-pyatspi)"; exit 1; }
start_x_session 1280x1024

# Accessibility on, as a screen reader turns it on at its start: the
# property of the accessibility bus that Qt reads when the program starts.
# (Asking the session bus for it starts the bus launcher of at-spi2-core.)
a11y_status() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties."$@" 2>>"$work/dbus.log"
}
a11y_status Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null ||
    fail "could not switch the accessibility bus on"
[[ $(a11y_status Get string:org.a11y.Status string:IsEnabled) == *'boolean true'* ]] ||
    fail "the accessibility bus is not switched on"
ok "the accessibility bus runs and is switched on"

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"

# The check starts the program itself, once it listens for the events; it
# leaves the program's process id for the cleanup and the number of its
# checks that held.
"$python" "$here/atspi_check.py" "$app/numerka" "$work" &
check_pid=$!
started_here "$check_pid"
wait "$check_pid"
code=$?
[ -s "$work/numerka.pid" ] && started_here "$(cat "$work/numerka.pid")"
[ -s "$work/check.passed" ] && passed=$((passed + $(cat "$work/check.passed")))
[ "$code" -eq 0 ] || fail "the check through the accessibility bus (exit code $code)"
finish
