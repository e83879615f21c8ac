#!/usr/bin/env bash
# End-to-end: Numerka in a Wayland session without XWayland (no DISPLAY),
# under GNOME's compositor (mutter, headless, with a session bus of its own),
# where Qt runs it on its Wayland plugin. Wayland does not tell a program
# where its window is: the close must give the settings file back the
# position it read at start, not the frame's offset. A second start must pass
# the launcher's activation token on, so that the running window takes the
# keyboard from the launcher, as on GNOME and KDE; without a token the
# compositor leaves it where it is.
#
#   run_wayland.sh NUMERKA WAYLAND_LAUNCHER OUTPUT_FOLDER
#
# WAYLAND_LAUNCHER is the test's launcher (wayland_launcher.c): a window that
# gets an activation token as a desktop's launcher does, and tells what a
# person at it sees: whether it has the keyboard, and what a paste there
# gives. Keys come from mutter's remote-desktop keyboard (remote_keys.py), as
# a person's would. So the test reads what the user sees and does: which
# window the typed keys reach, and the result on the clipboard. The first
# instance's protocol log (WAYLAND_DEBUG) is left in OUTPUT_FOLDER at a
# failure.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_wayland.sh NUMERKA WAYLAND_LAUNCHER OUTPUT_FOLDER}")
launcher=$(readlink -f "${2:?usage: run_wayland.sh NUMERKA WAYLAND_LAUNCHER OUTPUT_FOLDER}")
out=${3:?usage: run_wayland.sh NUMERKA WAYLAND_LAUNCHER OUTPUT_FOLDER}
mkdir -p "$out"
rm -f "$out/wayland-protocol.log"

source "$(dirname "$0")/x_session.sh"
need_tools mutter dbus-daemon
keys_tool=$(readlink -f "$(dirname "$0")/remote_keys.py")
# Debian's own Python, where python3-dbus installs the module.
python=/usr/bin/python3
"$python" -c 'import dbus' 2>/dev/null ||
    { echo "missing: $python with dbus (scripts/deps.sh test installs python3-dbus)"; exit 1; }

# A Wayland session and nothing of X11: no display, no platform chosen, no
# launch ids of this shell's own.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
export XDG_SESSION_TYPE=wayland
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Settings in memory, caches and configuration in the test's folder: nothing
# outside this test is read or written.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

# At a failure the first instance's protocol log is kept.
keep_protocol_log() { [ -f "$work/first.log" ] && cp "$work/first.log" "$out/wayland-protocol.log"; }
trap 'code=$?; [ "$code" -eq 0 ] || keep_protocol_log; cleanup' EXIT

# ---- session bus, compositor, keyboard ------------------------------------

start_session_bus

mutter --headless --wayland --no-x11 --wayland-display=numerka-wayland \
    --virtual-monitor 1280x1024 --sm-disable >"$work/mutter.log" 2>&1 &
started_here $!
compositor_ready() { [ -S "$XDG_RUNTIME_DIR/numerka-wayland" ]; }
wait_until 20 "mutter's Wayland socket" compositor_ready
export WAYLAND_DISPLAY=numerka-wayland

# The keyboard: remote_keys.py reads commands from a pipe kept open here.
# Its answers file exists before it starts: the tool opens it only once the
# pipe has a writer, and the first count of answers must not find it missing.
mkfifo "$work/keys"
: >"$work/keys.out"
"$python" "$keys_tool" <"$work/keys" >"$work/keys.out" 2>"$work/keys.log" &
started_here $!
exec 4>"$work/keys"
answers() { wc -l <"$work/keys.out"; }
# send_keys COMMAND: one remote_keys.py command, once it has been done.
send_keys() {
    local before
    before=$(answers)
    echo "$*" >&4
    more_answers() { [ "$(answers)" -gt "$before" ]; }
    wait_until 10 "the keyboard to take \"$*\"" more_answers
    [ "$(tail -n1 "$work/keys.out")" = done ] || fail "the keyboard: $(tail -n1 "$work/keys.out")"
}
send_keys type 0 # the virtual keyboard exists from its first key on

# ---- helpers ------------------------------------------------------------

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"
ini=$app/numerka.ini


# second_start [TOKEN]: a second start, with the launcher's activation token
# when given; must end by itself with exit code 0.
second_start() {
    local code started
    started=$(now_ms)
    if [ -n "${1:-}" ]; then
        XDG_ACTIVATION_TOKEN=$1 timeout 15 "$app/numerka" >>"$work/second.log" 2>&1
    else
        timeout 15 "$app/numerka" >>"$work/second.log" 2>&1
    fi
    code=$?
    second_ms=$(($(now_ms) - started))
    [ "$code" -eq 0 ] || fail "the second start ended with exit code $code"
}

# start_launcher NAME: a launcher window, which takes the keyboard; its
# token in $token once it has it. It reports in $work/NAME-report.log (shown
# at a failure) and lives while the pipe $work/NAME.in is open.
start_launcher() {
    mkfifo "$work/$1.in"
    "$launcher" <"$work/$1.in" >"$work/$1-report.log" 2>"$work/$1.log" &
    started_here $!
    exec {launcher_fd}>"$work/$1.in"
    token_ready() { grep -q '^token ' "$work/$1-report.log"; }
    wait_until 10 "the launcher's activation token" token_ready "$1"
    token=$(sed -n 's/^token //p' "$work/$1-report.log" | head -n1)
}
# has_keyboard NAME: the launcher's window has the keyboard (the last it was
# told is that it got it); lost_keyboard NAME: another window took it.
has_keyboard() { [ "$(grep '^keyboard ' "$work/$1-report.log" | tail -n1)" = 'keyboard enter' ]; }
lost_keyboard() { [ "$(grep '^keyboard ' "$work/$1-report.log" | tail -n1)" = 'keyboard leave' ]; }
# pasted NAME: what a paste in the launcher's window gives, as it last read it.
pasted() { sed -n 's/^clipboard //p' "$work/$1-report.log" | tail -n1; }
pastes() { [ "$(pasted "$1")" = "$2" ]; }
# type_and_enter TEXT: TEXT typed, then Enter, wherever the keyboard is.
type_and_enter() {
    send_keys type "$1"
    send_keys keys Return
}

# ---- the first start: Qt's Wayland plugin ---------------------------------

# A window the user has in front (as a terminal would be) has the keyboard.
start_launcher desk
# A position far off the 1280 x 1024 screen, as an X11 session may have left.
printf '[WindowSetting]\nLeftPossitions=5000\nTopPossitions=4000\nStayOnTop=0\nShowTips=0\n' >"$ini"
WAYLAND_DEBUG=client "$app/numerka" >/dev/null 2>"$work/first.log" &
numerka_pid=$!
started_here "$numerka_pid"
wait_until 20 "the main window to take the keyboard from the window in front" lost_keyboard desk
type_and_enter '6*7'
# Another window (a launcher) reads the clipboard as it takes the keyboard.
start_launcher launcher
wait_until 10 "42 on the clipboard, as a paste in the launcher gives it" pastes launcher 42
ok "without DISPLAY Numerka runs on Qt's Wayland plugin: its window takes the keyboard, and 6*7 Enter typed there puts 42 on the clipboard"
ok "a launcher's window has the keyboard and an activation token"

# ---- a second start without a token -----------------------------------------

second_start
# (Nothing may come: the second start has ended, so the first has acted.)
for _ in 1 2 3 4 5 6 7 8 9 10; do
    has_keyboard launcher || fail "Numerka took the keyboard from the launcher without a token"
    sleep 0.1
done
ok "a second start without a token ends with 0 in $second_ms ms, and the launcher keeps the keyboard"

# ---- a second start with the launcher's token ------------------------------

second_start "$token"
wait_until 10 "Numerka to take the keyboard after the second start with a token" \
    lost_keyboard launcher
send_keys keys Escape
type_and_enter '7*7'
grep -qF "activate(\"$token\"" "$work/first.log" ||
    fail "Numerka did not hand the launcher's token to the compositor"
ok "a second start with the launcher's token ends with 0 in $second_ms ms, and Numerka takes the keyboard"

# ---- the close keeps the position ------------------------------------------

send_keys keys alt+F4
wait_until 10 "the program to end after Alt+F4" process_ended "$numerka_pid"
wait "$numerka_pid" || fail "the program ended with exit code $?"
expected=$'[WindowSetting]\nLeftPossitions=5000\nTopPossitions=4000\nStayOnTop=0\nShowTips=0'
[ "$(tr -d '\r' <"$ini")" = "$expected" ] || fail "the close left the settings file as
$(cat "$ini")
instead of
$expected"
ok "Alt+F4 closes Numerka and the settings file keeps the position read at start (5000, 4000)"

# What was typed after the second start reached Numerka: its result is on
# the clipboard, which GNOME keeps after the close.
start_launcher reader
wait_until 10 "49 on the clipboard, as a paste in the reader gives it" pastes reader 49
ok "7*7 Enter typed after that second start gave 49, which a paste gives after the close"

[ ! -e "$XDG_RUNTIME_DIR/TfrmMain" ] && [ ! -e "$XDG_RUNTIME_DIR/TfrmMain.lock" ] ||
    fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "closing leaves no socket or lock in the runtime folder"

finish
