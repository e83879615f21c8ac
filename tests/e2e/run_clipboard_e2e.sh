#!/usr/bin/env bash
# End-to-end: the result stays on the clipboard after the window closes, as a
# user finds it: compute, close with Alt+F4, paste with xclip.
#
#   run_clipboard_e2e.sh NUMERKA OUTPUT_FOLDER DESKTOP
#
# DESKTOP is what keeps the clipboard once Numerka has gone:
#   openbox     openbox alone, no clipboard manager: Numerka leaves a holder
#               process, which serves the text until another program copies,
#               the next Numerka's result takes its place, or the X server
#               ends; a start while it lives shows its window at once
#   diodon      openbox with Diodon, a clipboard history that owns no
#               CLIPBOARD_MANAGER and restores only what it has read (as
#               parcellite does, which Debian 13 no longer has): the result
#               is kept even when the window closes right after Enter
#   mutter      GNOME's window manager (X11 mode), which keeps clipboards
#               itself: no holder is left, and the result is kept
# The time from Alt+F4 to the end of the process is printed with each close.
# A picture of the screen at a failure is left in OUTPUT_FOLDER.
set -uo pipefail

# A holder outlives the Numerka that left it, whose child it was; this script
# adopts it then, as a desktop session's init does, and so reaps it when it
# ends (a process left behind shows here as one that is still running).
if [ -z "${NUMERKA_E2E_SUBREAPER:-}" ]; then
    NUMERKA_E2E_SUBREAPER=1 exec python3 -c 'import ctypes, os, sys
ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
os.execvp("bash", ["bash"] + sys.argv[1:])' "$0" "$@"
fi

usage="usage: run_clipboard_e2e.sh NUMERKA OUTPUT_FOLDER openbox|diodon|mutter"
numerka=$(readlink -f "${1:?$usage}")
out=${2:?$usage}
desktop=${3:?$usage}
mkdir -p "$out"

source "$(dirname "$0")/x_session.sh"
failure_png=clipboard-$desktop-failure.png
rm -f "$out/$failure_png"
need_tools Xvfb xdotool xclip xprop import python3

# Nothing outside the test's folder is read or written by the desktop's programs.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export HOME=$work/home
mkdir -p "$HOME"

case $desktop in
openbox)
    need_tools openbox
    start_x_session 1280x1024
    ;;
diodon)
    need_tools openbox dbus-daemon diodon
    start_x_session 1280x1024
    # Diodon and its session bus keep what they make in a runtime folder of
    # their own, so that Numerka's stays for Numerka's entries alone.
    mkdir -m 700 "$work/desktop-run"
    XDG_RUNTIME_DIR=$work/desktop-run start_session_bus
    XDG_RUNTIME_DIR=$work/desktop-run diodon >"$work/diodon.log" 2>&1 &
    started_here $!
    ;;
mutter)
    need_tools mutter dbus-daemon
    start_x_server 1280x1024
    start_session_bus
    mutter --x11 --replace --sm-disable >"$work/mutter.log" 2>&1 &
    started_here $!
    wait_until 20 "mutter" wm_ready
    ;;
*)
    echo "$usage"
    exit 2
    ;;
esac

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"
printf '[WindowSetting]\nLeftPossitions=200\nTopPossitions=200\nStayOnTop=0\nShowTips=0\n' \
    >"$app/numerka.ini"

holders() { clipboard_holders "$app/numerka"; }
holder_count() { holders | grep -c .; }
holders_are() { [ "$(holder_count)" -eq "$1" ]; }
# wait_holders N: exactly N holders within 10 s.
wait_holders() { wait_until 10 "$1 clipboard holder(s), not $(holder_count)" holders_are "$1"; }

start_numerka() {
    "$app/numerka" >>"$work/numerka.log" 2>&1 &
    numerka_pid=$!
    started_here "$numerka_pid"
    main=$(wait_window '^Numerka$' 20) || fail "the main window did not appear"
    activate "$main"
}
# compute EXPRESSION RESULT: types it, Enter, the result on the clipboard.
compute() {
    xdotool key --delay 40 Escape
    xdotool type --delay 40 "$1"
    xdotool key --delay 40 Return
    wait_clipboard "$2"
}
# close_numerka [KEY...]: the keys given, then Alt+F4 as a user closes the
# window; the process must end with 0. Sets close_ms: from Alt+F4 to the end
# of the process.
close_numerka() {
    local started
    activate "$main"
    started=${EPOCHREALTIME/./}
    xdotool key --delay 40 "$@" alt+F4
    started=$((started + 40000 * $#))
    wait_until 10 "the program to end after its window closed" process_ended "$numerka_pid"
    close_ms=$(((${EPOCHREALTIME/./} - started) / 1000))
    wait "$numerka_pid"
    local code=$?
    [ "$code" -eq 0 ] || fail "the program ended with exit code $code"
}
# The answer to one target, as bytes in hexadecimal.
target_bytes() { timeout 5 xclip -selection clipboard -o -t "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n'; }
# The answers to the text targets, one "target=bytes" a line.
text_answers() {
    local target
    for target in UTF8_STRING STRING TEXT text/plain; do
        echo "$target=$(target_bytes "$target")"
    done
}

if [ "$desktop" = diodon ]; then
    # Diodon is ready once it has read a copy: when the copying program ends,
    # it puts the text back itself.
    history_restores() {
        printf 'ready' | timeout 5 xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
        local copier=$!
        poll_until 2 clipboard_is ready
        sleep 0.6 # time to read it (parcellite read the clipboard twice a second)
        kill "$copier" 2>/dev/null
        wait "$copier" 2>/dev/null
        poll_until 2 clipboard_is ready
    }
    wait_until 30 "Diodon to keep a copy" history_restores
    ok "Diodon runs and puts back a copy whose program ended"
fi

# ---- 1. compute, close, paste -----------------------------------------------

# copy_input_with PASTED: Esc, "1+", Ctrl+V of PASTED, Ctrl+C: the window
# then owns the clipboard with "1+" and PASTED.
copy_input_with() {
    printf '%s' "$1" | xclip -selection clipboard -i
    poll_until 10 clipboard_is "$1" || fail "the text to paste did not reach the clipboard"
    xdotool key --delay 40 Escape
    xdotool type --delay 40 '1+'
    xdotool key --delay 40 ctrl+v ctrl+c
    poll_until 20 clipboard_is "1+$1" || fail "Ctrl+C did not copy the input"
}

start_numerka
# A text outside Latin-1 copied from the input field: its answers to the
# text targets while the window runs, to compare with the holder's below.
copy_input_with 'žluť'
running_answers=$(text_answers)
# Enter and, 40 ms later, Alt+F4: a clipboard history may not have read the
# result yet (parcellite read the clipboard twice a second), and Numerka
# cannot tell whether it has.
xdotool key --delay 40 Escape
xdotool type --delay 40 '17*3'
close_numerka Return
case $desktop in
openbox | diodon)
    wait_clipboard 51
    wait_holders 1
    ok "17*3, Enter and at once Alt+F4: 51 stays on the clipboard, kept by one holder (closed in $close_ms ms)"
    holder=$(holders)
    targets=$(timeout 5 xclip -selection clipboard -o -t TARGETS)
    for target in TARGETS UTF8_STRING STRING TEXT; do
        grep -qx "$target" <<<"$targets" || fail "the holder does not offer $target: $targets"
    done
    [ "$(target_bytes STRING)" = "$(printf 51 | od -An -tx1 | tr -d ' \n')" ] ||
        fail "STRING gives $(target_bytes STRING)"
    ok "the holder offers TARGETS, UTF8_STRING, STRING and TEXT"
    ;;
mutter)
    wait_clipboard 51
    [ "$(holder_count)" -eq 0 ] || fail "a holder was left under mutter"
    ok "17*3, Enter and at once Alt+F4 under mutter: 51 stays on the clipboard, kept by mutter; no holder (closed in $close_ms ms)"
    finish
    ;;
esac

# ---- 2. the holder: not an instance, and what ends it -------------------------

# The holder runs alone: no terminal, no descriptor but /dev/null and its X connection.
fds=$(for fd in /proc/"$holder"/fd/*; do readlink "$fd"; done | grep -v -e '^/dev/null$' -e '^socket:')
[ -z "$fds" ] || fail "the holder keeps descriptors: $fds"
read -r _ _ _ session _ < <(sed 's/.*) //' "/proc/$holder/stat")
[ "$session" = "$holder" ] || fail "the holder is in session $session, not one of its own"
[ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "the holder keeps no descriptor of the program, has a session of its own, and leaves no socket or lock"

started=$(now_ms)
start_numerka
shown_ms=$(($(now_ms) - started))
kill -0 "$numerka_pid" 2>/dev/null || fail "the start while a holder lives did not keep running"
[ "$(holders)" = "$holder" ] || fail "the start ended the holder"
ok "a start while the holder lives is no second start: its window is there and active in $shown_ms ms"

compute '6*7' 42
wait_holders 0
ok "its result takes the clipboard from the holder, which ends"

copy_input_with 'žluť'
close_numerka
wait_holders 1
[ "$(text_answers)" = "$running_answers" ] || fail "after the close the text targets give
$(text_answers)
while the window ran they gave
$running_answers"
ok "a text outside Latin-1 gets the same answers to UTF8_STRING, STRING, TEXT and text/plain after the close as while the window ran"

first=$(holders)
start_numerka
compute '2(3+4)' 14
close_numerka
wait_holders 1
wait_clipboard 14
[ "$(holders)" != "$first" ] || fail "the first holder still serves"
ok "a second close replaces the first holder (closed in $close_ms ms)"

set_clipboard 'copied elsewhere'
wait_holders 0
ok "another program copies: the holder ends and the new text is served"

# A long expression copied whole (Ctrl+C takes the whole input field).
long=$(python3 -c 'print("12345*(6789-1)+" * 70000 + "1", end="")')
start_numerka
copy_input_with "$long"
long=1+$long
close_numerka
wait_holders 1
clipboard_is "$long" || fail "the holder does not serve the ${#long} bytes whole"
ok "a ${#long}-byte input copied with Ctrl+C stays on the clipboard whole (closed in $close_ms ms)"

if [ "$desktop" = diodon ]; then
    # Diodon takes no part: the holder goes on serving.
    for _ in 1 2 3 4 5 6; do
        sleep 0.25
        holders_are 1 && clipboard_is "$long" || fail "the clipboard changed under Diodon"
    done
    ok "Diodon leaves the holder's text alone"
fi

# ---- 3. the X server ends -----------------------------------------------------

kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
wait_holders 0
ok "the X server ends: no holder is left"
unset DISPLAY

[ ! -s "$work/numerka.log" ] || fail "the program wrote to its console:
$(head -n 20 "$work/numerka.log")"
finish
