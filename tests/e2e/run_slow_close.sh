#!/usr/bin/env bash
# End-to-end: a start made while the running instance's close is held up.
# The settings file cannot be written, so the close shows its error box; the
# user starts Numerka again and answers the box only after 12 s. The start
# must make no window while the old instance is still there, and its window
# must come once the box is answered and the old instance has ended, with
# one Numerka running.
#
#   run_slow_close.sh NUMERKA OUTPUT_FOLDER
#
# A picture of the screen at a failure is left in OUTPUT_FOLDER.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_slow_close.sh NUMERKA OUTPUT_FOLDER}")
out=${2:?usage: run_slow_close.sh NUMERKA OUTPUT_FOLDER}
mkdir -p "$out"

source "$(dirname "$0")/x_session.sh"
failure_png=slow-close-failure.png
rm -f "$out/$failure_png"
need_tools Xvfb openbox xdotool xprop import
start_x_session 1280x1024

# Client windows in the order the window manager first mapped them.
client_list() { xprop -root _NET_CLIENT_LIST | sed 's/.*# //'; }
# The error box: a dialog titled "Numerka" on the screen.
error_box() {
    local id
    for id in $(visible_windows '^Numerka$'); do
        [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) == *_NET_WM_WINDOW_TYPE_DIALOG* ]] &&
            { echo "$id"; return 0; }
    done
    return 1
}
has_error_box() { error_box >/dev/null; }
# The main window of process $1: a visible "Numerka" window that is not a dialog.
main_window_of() {
    local id
    for id in $(visible_windows '^Numerka$'); do
        [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$1" ] &&
            [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) != *DIALOG* ]] &&
            { echo "$id"; return 0; }
    done
    return 1
}
has_main_window() { main_window_of "$1" >/dev/null; }

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"
# The settings file cannot be written: a folder stands at its path. (A
# read-only folder would not stop root, who runs the tests in CI.)
mkdir "$app/numerka.ini"


"$app/numerka" >>"$work/numerka.log" 2>&1 &
first_pid=$!
started_here "$first_pid"
main=$(wait_window '^Numerka$') || fail "the main window did not appear"
ok "the first start shows its window although its settings file cannot be written"

activate "$main"
xdotool key alt+F4
wait_until 10 "the error box of the close" has_error_box
box=$(error_box)
kill -0 "$first_pid" 2>/dev/null || fail "the first instance ended without its error box"
ok "closing shows the error box, and the first instance waits for it"

# A start while the box stays up for 12 s (longer than starts used to wait).
windows=$(client_list)
"$app/numerka" >>"$work/numerka.log" 2>&1 &
second_pid=$!
started_here "$second_pid"
started=$(now_ms)
while (($(now_ms) - started < 12000)); do
    kill -0 "$second_pid" 2>/dev/null ||
        fail "the start ended after $((($(now_ms) - started) / 1000)) s while the box was up"
    [ "$(client_list)" = "$windows" ] ||
        fail "the start made a window while the old instance was there: $windows -> $(client_list)"
    sleep 0.2
done
ok "the start waits without a window for 12 s while the box is up"

activate "$box"
xdotool key Return
wait_until 10 "the first instance to end once its box was answered" process_ended "$first_pid"
wait "$first_pid" || fail "the first instance ended with exit code $?"
wait_until 10 "the waiting start's main window" has_main_window "$second_pid"
[ "$(processes_running "$app/numerka")" -eq 1 ] || fail "$(processes_running "$app/numerka") Numerka processes run"
ok "once the box is answered the waiting start shows its window, and one Numerka runs"

# The second instance ends as the first did: its close shows the box too.
main=$(main_window_of "$second_pid")
activate "$main"
xdotool key alt+F4
wait_until 10 "the second instance's error box" has_error_box
activate "$(error_box)"
xdotool key Return
wait_until 10 "the second instance to end" process_ended "$second_pid"
wait "$second_pid" || fail "the second instance ended with exit code $?"
[ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "the second instance ends with 0 and leaves no socket or lock"

[ ! -s "$work/numerka.log" ] || fail "the program wrote to its console:
$(head -n 20 "$work/numerka.log")"
finish
