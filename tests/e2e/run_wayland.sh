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
# gets an activation token as a desktop's launcher does. Keys come from
# mutter's remote-desktop keyboard (remote_keys.py). What the program does on
# the Wayland connection is read from its protocol log (WAYLAND_DEBUG), which
# is left in OUTPUT_FOLDER at a failure.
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

# The first instance's keyboard focus, as its protocol log shows it: the last
# wl_keyboard event it got was enter (it has the keyboard) or leave.
has_keyboard() {
    [[ $(grep -oE 'wl_keyboard@[0-9]+\.(enter|leave)\(' "$work/first.log" | tail -n1) == *enter* ]]
}
lost_keyboard() { grep -qE 'wl_keyboard@[0-9]+\.leave\(' "$work/first.log" && ! has_keyboard; }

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

# start_launcher NAME: a launcher window; its token, once it has the
# keyboard, in $work/NAME.token. It lives while the pipe $work/NAME.in is open.
start_launcher() {
    mkfifo "$work/$1.in"
    "$launcher" <"$work/$1.in" >"$work/$1.token" 2>"$work/$1.log" &
    started_here $!
    exec {launcher_fd}>"$work/$1.in"
    token_ready() { [ -s "$work/$1.token" ]; }
    wait_until 10 "the launcher's activation token" token_ready "$1"
    token=$(head -n1 "$work/$1.token")
}

# ---- the first start: Qt's Wayland plugin ---------------------------------

# A position far off the 1280 x 1024 screen, as an X11 session may have left.
printf '[WindowSetting]\nLeftPossitions=5000\nTopPossitions=4000\nStayOnTop=0\nShowTips=0\n' >"$ini"
WAYLAND_DEBUG=client "$app/numerka" >/dev/null 2>"$work/first.log" &
numerka_pid=$!
started_here "$numerka_pid"
titled() { grep -q 'xdg_toplevel@[0-9]*\.set_title("Numerka")' "$work/first.log"; }
wait_until 20 "the main window on the Wayland connection" titled
wait_until 10 "the main window to get the keyboard" has_keyboard
ok "without DISPLAY Numerka runs on Qt's Wayland plugin; its window is shown and has the keyboard"

# ---- a launcher takes the keyboard; a second start without a token ----------

start_launcher launcher
wait_until 10 "the launcher to take the keyboard from Numerka" lost_keyboard
ok "the launcher's window has the keyboard and an activation token"

second_start
# (Nothing may come: the second start has ended, so the first has acted.)
for _ in 1 2 3 4 5 6 7 8 9 10; do
    has_keyboard && fail "Numerka took the keyboard from the launcher without a token"
    sleep 0.1
done
ok "a second start without a token ends with 0 in $second_ms ms, and the launcher keeps the keyboard"

# ---- a second start with the launcher's token ------------------------------

second_start "$token"
wait_until 10 "Numerka to get the keyboard after the second start with a token" has_keyboard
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

[ ! -e "$XDG_RUNTIME_DIR/TfrmMain" ] && [ ! -e "$XDG_RUNTIME_DIR/TfrmMain.lock" ] ||
    fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "closing leaves no socket or lock in the runtime folder"

finish
