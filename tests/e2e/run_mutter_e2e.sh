#!/usr/bin/env bash
# End-to-end check of a second start under GNOME's window manager: mutter in
# X11 mode on Xvfb, with a session bus of its own. mutter refuses an
# activation whose time is older than the user's last input elsewhere, so
# this is where a second start can fail to bring the window forward while the
# user was typing in another program (a GTK text window, as a terminal or a
# browser would be).
#
#   run_mutter_e2e.sh NUMERKA OUTPUT_FOLDER
#
# The program runs from a temporary folder of its own with a settings file
# that turns the tips window off, and gets its own runtime folder. A
# screenshot of the screen at a failure is left in OUTPUT_FOLDER. Every wait
# is bounded; everything started here is ended on the way out.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_mutter_e2e.sh NUMERKA OUTPUT_FOLDER}")
out=${2:?usage: run_mutter_e2e.sh NUMERKA OUTPUT_FOLDER}
mkdir -p "$out"
rm -f "$out/mutter-failure.png"

source "$(dirname "$0")/x_session.sh"
failure_png=mutter-failure.png
need_tools Xvfb mutter dbus-daemon zenity xdotool xclip xprop xev import

# ---- X server, session bus and mutter -------------------------------------

start_x_server 1280x1024
unset DESKTOP_STARTUP_ID
# Settings in memory, caches and configuration in the test's folder, and no
# accessibility bus for GTK: nothing outside this test is read or written.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

start_session_bus

mutter --x11 --replace --sm-disable >"$work/mutter.log" 2>&1 &
started_here $!
wait_until 20 "mutter" wm_ready

# The startup messages sent to the root window.
xev -root -event property >"$work/xev.log" 2>&1 &
started_here $!

# ---- helpers ------------------------------------------------------------

# The topmost client window, as mutter stacks them.
top_window() {
    local list
    list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //')
    printf '%d' "${list##*, }"
}
demands_attention() { [[ $(xprop -id "$1" _NET_WM_STATE 2>/dev/null) == *DEMANDS_ATTENTION* ]]; }

# server_time: the X server's time now, as a launcher would take it from the
# user's click: a property change on the GTK window, read back from xev.
# (Not on the root window: Numerka sees changes there, and each would give it
# a time as fresh as the launch's.)
marks=0
server_time() {
    marks=$((marks + 1))
    local name=NUMERKA_E2E_MARK_$marks line=
    local deadline=$(($(now_ms) + 10000))
    until line=$(grep -A1 "($name)" "$work/marks.log" | grep -o 'time [0-9]*'); do
        (($(now_ms) > deadline)) && return 1
        xprop -id "$gtk" -f "$name" 8s -set "$name" 1
        sleep 0.05
    done
    echo "${line##* }"
}
startup_messages() { grep -c '(_NET_STARTUP_INFO_BEGIN)' "$work/xev.log"; }

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"
printf '[WindowSetting]\nLeftPossitions=200\nTopPossitions=200\nStayOnTop=0\nShowTips=0\n' \
    >"$app/numerka.ini"

# second_start [STARTUP_ID]: a second start, as a launcher makes it; must end
# by itself with exit code 0.
second_start() {
    local code
    if [ -n "${1:-}" ]; then
        DESKTOP_STARTUP_ID=$1 timeout 15 "$app/numerka" >>"$work/numerka.log" 2>&1
    else
        timeout 15 "$app/numerka" >>"$work/numerka.log" 2>&1
    fi
    code=$?
    [ "$code" -eq 0 ] || fail "second start ended with exit code $code"
}

# ---- the running instance and a GTK window the user types in --------------

"$app/numerka" >>"$work/numerka.log" 2>&1 &
numerka_pid=$!
started_here "$numerka_pid"
main=$(wait_window '^Numerka$') || fail "the main window did not appear"
wait_until 10 "the main window to be active" is_active "$main"
ok "Numerka runs under mutter"

zenity --text-info --editable --title 'Notes' --width 700 --height 500 >/dev/null 2>"$work/zenity.log" &
started_here $!
gtk=$(wait_window '^Notes$') || fail "the GTK window did not appear"
xev -id "$gtk" -event property >"$work/marks.log" 2>&1 &
started_here $!

# type_into_gtk: the user clicks into the GTK window's text and types there.
type_into_gtk() {
    local x y w h
    eval "$(xdotool getwindowgeometry --shell "$gtk" | grep -E '^(X|Y|WIDTH|HEIGHT)=' |
        sed 's/^X=/x=/; s/^Y=/y=/; s/^WIDTH=/w=/; s/^HEIGHT=/h=/')"
    xdotool mousemove "$((x + w / 2))" "$((y + h / 2))" click 1
    wait_until 10 "the GTK window to be active after the click" is_active "$gtk"
    xdotool type --delay 40 'some notes '
    xdotool key Return
}

# ---- a second start while the user types elsewhere ------------------------

for launch in plain startup_id; do
    set_clipboard "before the $launch start"
    type_into_gtk
    if [ "$launch" = startup_id ]; then
        # A launcher's click after the typing: its time goes in the id.
        time=$(server_time) || fail "no server time from the GTK window"
        id="numerka-e2e-$$-$time-host_TIME$time"
        sent=$(startup_messages)
        second_start "$id"
        what="with a startup id"
    else
        second_start
        what="without a startup id"
    fi
    poll_until 10 is_active "$main" ||
        fail "Numerka did not become active after the second start $what: the active window is" \
            "$(active_window) (the GTK window: $gtk), Numerka's state: $(xprop -id "$main" _NET_WM_STATE)"
    [ "$(top_window)" = "$main" ] || fail "Numerka is active but not on top after the second start $what"
    demands_attention "$main" && fail "Numerka still asks for attention after the second start $what"
    xdotool type --delay 40 '7*6'
    xdotool key Return
    wait_clipboard 42
    ok "a second start $what brings Numerka forward from the GTK window: active, on top, and 7*6 Enter gives 42"
    if [ "$launch" = startup_id ]; then
        more_messages() { [ "$(startup_messages)" -gt "$sent" ]; }
        wait_until 10 "the startup message that ends the launch" more_messages
        ok "the second start's launch is ended with a startup message"
    fi
    xdotool key Escape
done

# ---- the launch's time is what counts --------------------------------------

# A launch from before the user's typing (the time in the startup id) must
# not take the focus from the GTK window: mutter refuses it and marks
# Numerka as asking for attention. This shows that the activation carries the
# launch's time and not one of its own.
time=$(server_time) || fail "no server time from the GTK window"
type_into_gtk
second_start "numerka-e2e-$$-early_TIME$time"
wait_until 10 "mutter to mark Numerka as asking for attention" demands_attention "$main"
is_active "$gtk" || fail "a launch older than the typing took the focus from the GTK window"
ok "a second start whose launch is older than the typing elsewhere leaves the focus there"

# ---- a minimised window stays minimised -----------------------------------

xdotool windowminimize --sync "$main"
wait_until 10 "the main window to be minimised" is_iconic "$main"
type_into_gtk
time=$(server_time) || fail "no server time from the GTK window"
second_start "numerka-e2e-$$-minimised_TIME$time"
sleep 1
is_iconic "$main" || fail "the second start restored the minimised window"
is_active "$gtk" || fail "the second start took the focus from the GTK window to a minimised Numerka"
ok "a second start with a fresh launch time leaves a minimised Numerka minimised"

# ---- the push-pin ---------------------------------------------------------

xdotool windowactivate "$main" 2>/dev/null
wait_until 10 "the main window to be active again" is_active "$main"
above() { [[ $(xprop -id "$main" _NET_WM_STATE 2>/dev/null) == *_NET_WM_STATE_ABOVE* ]]; }
not_above() { ! above; }
# click_pin: a click on the push-pin (817, 8, 34 x 24 in the window).
click_pin() {
    local x y
    read -r x y < <(client_pos "$main")
    xdotool mousemove "$((x + 834))" "$((y + 20))" click 1
}
click_pin
wait_until 10 "mutter to keep Numerka above the other windows" above
is_active "$main" || fail "Numerka is no longer active after the push-pin's click"
xdotool key Escape
xdotool type --delay 40 '8*8'
xdotool key Return
wait_clipboard 64
type_into_gtk
[ "$(top_window)" = "$main" ] || fail "pinned Numerka went below the GTK window the user clicked into"
ok "the push-pin keeps Numerka above the GTK window the user works in, and it still calculates"

xdotool windowactivate "$main" 2>/dev/null
wait_until 10 "the main window to be active again" is_active "$main"
click_pin
wait_until 10 "mutter to stop keeping Numerka above" not_above
is_active "$main" || fail "Numerka is no longer active after the second click on the push-pin"
type_into_gtk
[ "$(top_window)" = "$gtk" ] || fail "Numerka stays above the GTK window after the second click"
ok "a second click on the push-pin lets the GTK window the user clicks come above Numerka"

# ---- the end --------------------------------------------------------------

xdotool windowactivate "$main" 2>/dev/null
wait_until 10 "the main window to be active again" is_active "$main"
xdotool key alt+F4
wait_until 10 "the program to end after its window closed" process_ended "$numerka_pid"
wait "$numerka_pid" || fail "the program ended with exit code $?"
# (The runtime folder is shared with mutter: only Numerka's entries count.)
[ ! -e "$XDG_RUNTIME_DIR/TfrmMain" ] && [ ! -e "$XDG_RUNTIME_DIR/TfrmMain.lock" ] ||
    fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "closing leaves no socket or lock in the runtime folder"

[ ! -s "$work/numerka.log" ] || fail "the program wrote to its console:
$(head -n 20 "$work/numerka.log")"
ok "the program wrote nothing to its console"

finish
