#!/usr/bin/env bash
# End-to-end suite: the built numerka in a real X server (Xvfb) under a real
# window manager (openbox), driven by real key presses (xdotool) and read
# through the real clipboard (xclip), as a person would use it.
#
#   run_e2e.sh NUMERKA OUTPUT_FOLDER
#
# The program runs from a temporary folder of its own, so its settings file
# (numerka.ini beside it) starts absent; it gets its own runtime folder, so a
# Numerka that the user runs is not disturbed. Screenshots of both windows and
# of the push-pin's button released and pressed are left in OUTPUT_FOLDER.
# Every wait is bounded; everything started here is ended on the way out,
# also after a failure.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_e2e.sh NUMERKA OUTPUT_FOLDER}")
out=${2:?usage: run_e2e.sh NUMERKA OUTPUT_FOLDER}
mkdir -p "$out"
rm -f "$out/failure.png"

source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/push_pin.sh"
need_tools Xvfb openbox xdotool xclip xprop xwininfo xmessage xev import compare
start_x_session 1280x1024

# ---- this suite's helpers on windows, keys and the clipboard ------------

# Client windows in the order the window manager first mapped them.
client_list() { xprop -root _NET_CLIENT_LIST | sed 's/.*# //'; }
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //'; }
# Is window $1 listed before window $2 in the list $3 (ids in hex)?
listed_before() {
    local a b
    a=$(printf '0x%x' "$1")
    b=$(printf '0x%x' "$2")
    echo "$3" | tr ',' '\n' | tr -d ' ' | awk -v a="$a" -v b="$b" '
        $0 == a {ia = NR} $0 == b {ib = NR} END {exit !(ia && ib && ia < ib)}'
}
# move_window WINDOW X Y FROM: asks for the move and prints where the frame
# settled ("x y"), once it has left FROM and stopped moving.
move_window() {
    local last= now
    xdotool windowmove "$1" "$2" "$3"
    local deadline=$(($(now_ms) + 5000))
    while (($(now_ms) < deadline)); do
        now=$(frame_pos "$1")
        [ "$now" = "$last" ] && [ "$now" != "$4" ] && { echo "$now"; return 0; }
        last=$now
        sleep 0.2
    done
    return 1
}

keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }

# 6.25 with the locale's decimal mark.
clipboard_is_quarter() { clipboard_is 6.25 || clipboard_is 6,25; }
# The input field's whole text, through the program's own Ctrl+C.
expect_input() {
    keys ctrl+c
    wait_clipboard "$1"
}

# frame_asks_no_maximise WINDOW: the window asks for minimise and close and no
# maximise (its Motif hints: functions minimise 0x8, maximise 0x10, close
# 0x20; decorations minimise 0x20, maximise 0x40), and the window manager
# allows it minimise and close but neither maximise nor resize. (Openbox 3.6
# draws its maximise button on every window all the same; on a window that
# may not be maximised the button does nothing.)
frame_asks_no_maximise() {
    local hints functions decorations actions
    hints=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.* = //p')
    IFS=', ' read -r _ functions decorations _ <<<"$hints"
    (((functions & 0x38) == 0x28 && (decorations & 0x60) == 0x20)) ||
        fail "window $1 asks for the frame $hints (flags, functions, decorations, ...)"
    actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
    [[ $actions == *_NET_WM_ACTION_MINIMIZE* && $actions == *_NET_WM_ACTION_CLOSE* &&
        $actions != *MAXIMIZE* && $actions != *_NET_WM_ACTION_RESIZE* ]] ||
        fail "window $1: $actions"
}

# Red pixels in the result field (536, 8, 235 x 24 in the window).
result_is_red() {
    local x y pixels
    read -r x y < <(client_pos "$main")
    pixels=$(import -window root -crop "225x16+$((x + 541))+$((y + 12))" -depth 8 txt:- 2>/dev/null)
    grep -Eq '#[D-F][0-9A-F][0-3][0-9A-F][0-3][0-9A-F]' <<<"$pixels"
}

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"
ini=$app/numerka.ini

start_numerka() {
    "$app/numerka" >>"$work/numerka.log" 2>&1 &
    numerka_pid=$!
    started_here "$numerka_pid"
}
# Closes the main window as a user does (Alt+F4 through the window manager)
# and checks that the program ends with exit code 0.
close_main() {
    activate "$main"
    keys alt+F4
    wait_until 10 "the program to end after its window closed" process_ended "$numerka_pid"
    wait "$numerka_pid"
    local code=$?
    [ "$code" -eq 0 ] || fail "the program ended with exit code $code"
}
runtime_folder_empty() { [ -z "$(ls -A "$XDG_RUNTIME_DIR")" ]; }
# A second start: must end by itself with exit code 0 and make no window.
second_start() {
    local before after started code
    before=$(client_list)
    started=$(now_ms)
    timeout 10 "$app/numerka" >>"$work/numerka.log" 2>&1
    code=$?
    second_ms=$(($(now_ms) - started))
    [ "$code" -eq 0 ] || fail "second start ended with exit code $code"
    after=$(client_list)
    [ "$before" = "$after" ] || fail "second start changed the windows: $before -> $after"
}
settings_state() { [ -e "$ini" ] && stat -c '%s %y' "$ini" && cksum <"$ini" || echo absent; }
# The settings file: the section and the four keys in this order, with these values.
expect_settings() {
    local expected
    expected=$(printf '[WindowSetting]\nLeftPossitions=%s\nTopPossitions=%s\nStayOnTop=%s\nShowTips=%s' "$@")
    [ "$(tr -d '\r' <"$ini")" = "$expected" ] ||
        fail "settings file is
$(cat "$ini")
expected
$expected"
}

# ---- 1. First start without a settings file --------------------------------

start_numerka
tips=$(wait_window '^Numerka - Tipy & Triky$') || fail "the tips window did not appear"
main=$(wait_window '^Numerka$') || fail "the main window did not appear"
ok "first start: the tips window and the main window appear"

listed_before "$tips" "$main" "$(client_list)" || fail "the tips window was not shown before the main window"
listed_before "$main" "$tips" "$(stacking)" || fail "the tips window is not above the main window"
ok "the tips window is shown first and stays above the main window"

[ "$(frame_pos "$main")" = "200 200" ] || fail "main window at $(frame_pos "$main"), not 200 200"
[ "$(frame_pos "$tips")" = "136 173" ] || fail "tips window at $(frame_pos "$tips"), not 136 173"
ok "the main window stands at 200, 200 and the tips window at 136, 173"

frame_asks_no_maximise "$main"
frame_asks_no_maximise "$tips"
ok "both windows ask for no maximise button, and openbox allows them minimise and close but no maximise"

wait_until 10 "the tips window to take the focus at the first activation" is_active "$tips"
ok "the tips window takes the focus at the main window's first activation"
import -window root -crop "$(frame_geometry "$tips")" +repage "$out/tips-window.png" 2>/dev/null ||
    fail "no screenshot of the tips window"

activate "$main"
type_text '2(3+4)'
keys Return
wait_clipboard 14
ok "2(3+4) and Enter put 14 on the clipboard"
expect_input '2(3+4)'
ok "the typed 2 replaced the selected 0; Ctrl+C copies the whole input"

set_clipboard 'before the error'
keys Escape
type_text '1/0'
keys Return
wait_until 10 "the error in red in the result field" result_is_red
for _ in 1 2 3 4 5; do
    clipboard_is 'before the error' || fail "an error changed the clipboard to \"$(clipboard)\""
    sleep 0.1
done
ok "1/0 shows a red error and leaves the clipboard as it was"

keys Escape
type_text '2+3'
keys ctrl+Return
wait_clipboard 5
type_text '*2'
expect_input '5*2'
ok "Ctrl+Enter puts 5 on the clipboard and into the input field, caret at the end"
keys Return
wait_clipboard 10

# The history now holds 2(3+4), 2+3, 5, 5*2 (the error was not recorded).
keys alt+Left
expect_input 5
keys alt+Left
expect_input '2+3'
keys alt+Right
expect_input 5
keys alt+Right
expect_input '5*2'
ok "Alt+Left and Alt+Right step back and forward through the history"

keys Escape
expect_input 0
type_text 7
expect_input 7
ok "Esc clears the input to a selected 0"

# The keypad's decimal key types the decimal comma; the main keyboard's point
# is refused. Under the us layout the keypad key gives a point.
keys Escape
type_text 12
keys KP_Decimal
type_text '5*2'
keys period
keys Return
wait_clipboard 25
expect_input '12,5*2'
ok "12, the keypad's decimal key, 5*2 (and a refused point) give 12,5*2 = 25"

# The same on the numeric keypad alone under the Czech layout, where the
# key gives a point as well (where the layout is installed).
if setxkbmap cz 2>/dev/null; then
    keys Escape KP_1 KP_2 KP_Decimal KP_5 KP_Multiply KP_2 KP_Enter
    wait_clipboard 25
    expect_input '12,5*2'
    setxkbmap us || fail "could not switch the keyboard back to the us layout"
    ok "under the Czech layout the keypad types 12,5*2 and gives 25"
else
    echo "# the Czech keyboard layout is not installed: its keypad case is left out"
fi

# Numbers as Czech documents write them, pasted with Ctrl+V: the thousands
# grouped by a no-break space (U+00A0, office programs and banks), a narrow
# no-break space (U+202F, the cs_CZ locale) or a thin space (U+2009), each
# given here as its UTF-8 bytes.
for space in '\302\240' '\342\200\257' '\342\200\211'; do
    set_clipboard "$(printf "1${space}250,50*2")"
    keys Escape ctrl+v Return
    wait_clipboard 2501
    expect_input '1 250,50*2'
done
ok "1 250,50*2 pasted with a no-break, narrow no-break or thin space in it gives 2501"

activate "$tips"
second_start
wait_until 10 "the main window to become active after the second start" is_active "$main"
[ "$(settings_state)" = absent ] || fail "the second start made a settings file"
ok "a second start ends with 0 in ${second_ms} ms, shows no window, and the first comes forward"

close_main
expect_settings 200 200 0 1
runtime_folder_empty || fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "closing writes the section and the four keys in order, and leaves no socket or lock"

# ---- 2. ShowTips off; second start with a settings file; moving -----------

sed -i 's/^ShowTips=1/ShowTips=0/' "$ini"
start_numerka
main=$(wait_window '^Numerka$') || fail "the main window did not appear"
sleep 0.5
[ -z "$(visible_window '^Numerka - Tipy & Triky$')" ] || fail "the tips window is shown with ShowTips=0"
wait_until 10 "the main window to be active" is_active "$main"
ok "with ShowTips=0 only the main window is shown"

type_text '12,5*(3-1)/4'
keys Return
wait_until 10 "6.25 on the clipboard" clipboard_is_quarter
import -window root -crop "$(frame_geometry "$main")" +repage "$out/main-window.png" 2>/dev/null ||
    fail "no screenshot of the main window"

# The push-pin pressed must look plainly other than released, without the
# pointer over it; the grabs are kept in the output folder.
check_push_pin_states 1 ""

xmessage -name other 'another window' >/dev/null 2>&1 &
started_here $!
other=$(wait_window '^other$') || fail "the other window did not appear"
activate "$other"
state=$(settings_state)
second_start
wait_until 10 "the main window to become active after the second start" is_active "$main"
[ "$(settings_state)" = "$state" ] || fail "the second start touched the settings file"
ok "a second start leaves the settings file untouched (bytes and time) and brings the first forward"

xdotool windowminimize --sync "$main"
wait_until 10 "the main window to be minimised" is_iconic "$main"
second_start
sleep 1
is_iconic "$main" || fail "the second start restored the minimised window"
ok "a second start does not restore a minimised window"

activate "$main"
moved=$(move_window "$main" 310 260 "200 200") || fail "the window did not move from 200 200"
read -r moved_x moved_y <<<"$moved"
close_main
expect_settings "$moved_x" "$moved_y" 0 0
ok "moving the window and closing stores the new position ($moved_x, $moved_y)"

# ---- 3. The next start uses what was stored; the session ends -------------

# ShowTips given as 5 means true: the tips window shows, its box not ticked.
sed -i 's/^ShowTips=0/ShowTips=5/' "$ini"
start_numerka
main=$(wait_window '^Numerka$') || fail "the main window did not appear"
wait_window '^Numerka - Tipy & Triky$' >/dev/null || fail "the tips window did not appear with ShowTips=5"
[ "$(frame_pos "$main")" = "$moved_x $moved_y" ] || fail "main window at $(frame_pos "$main"), not $moved_x $moved_y"
ok "the next start puts the window where it was closed"

# The session ends (SIGTERM) after the window was moved: as at a logoff, the
# main window writes nothing, the tips window still saves ShowTips, and the
# program ends with 0 leaving no socket or lock behind.
move_window "$main" 420 330 "$moved_x $moved_y" >/dev/null || fail "the window did not move"
kill -TERM "$numerka_pid"
wait_until 10 "the program to end at SIGTERM" process_ended "$numerka_pid"
wait "$numerka_pid"
code=$?
[ "$code" -eq 0 ] || fail "the program ended at SIGTERM with exit code $code"
expect_settings "$moved_x" "$moved_y" 0 1
runtime_folder_empty || fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "at the session's end (SIGTERM) only ShowTips is saved, and no socket or lock is left"

# ---- 4. Starts at the same moment -----------------------------------------

# Five starts at once with none running: one runs, the others end with 0.
starters=()
for _ in 1 2 3 4 5; do
    "$app/numerka" >>"$work/numerka.log" 2>&1 &
    starters+=($!)
    started_here $!
done
main=$(wait_window '^Numerka$') || fail "no main window after five starts at once"
running=()
deadline=$(($(now_ms) + 10000))
while :; do
    running=()
    for pid in "${starters[@]}"; do
        kill -0 "$pid" 2>/dev/null && running+=("$pid")
    done
    [ ${#running[@]} -le 1 ] && break
    (($(now_ms) > deadline)) && fail "${#running[@]} of five starts at once are still running"
    sleep 0.1
done
[ ${#running[@]} -eq 1 ] || fail "none of five starts at once kept running"
for pid in "${starters[@]}"; do
    [ "$pid" = "${running[0]}" ] && continue
    wait "$pid" || fail "a start that found the first running ended with exit code $?"
done
windows=$(visible_windows '^Numerka$' | grep -c .)
[ "$windows" -eq 1 ] || fail "$windows main windows after five starts at once"
numerka_pid=${running[0]}
close_main
ok "of five starts at the same moment one runs and four end with 0"

# ---- 5. Keys typed the moment the window is on the screen -----------------

# Under X11 a key goes to the window that has the focus when it is pressed:
# keys pressed before the main window is mapped go to the window that had the
# focus (here another window, as a terminal would be), and no program can take
# them back. From the moment the main window is mapped, every key must land in
# the input field: nothing may swallow the first keys (a late activation, a
# deferred focus change, the single-instance listener, the tips window). The
# keys go out as soon as the window is found mapped, without waiting for it to
# be drawn or activated. NUMERKA_E2E_EARLY_RUNS sets how many starts.
sed -i 's/^ShowTips=.*/ShowTips=0/' "$ini"
early_runs=${NUMERKA_E2E_EARLY_RUNS:-5}
for ((run = 1; run <= early_runs; run++)); do
    activate "$other"
    set_clipboard "run $run"
    start_numerka
    found=
    deadline=$(($(now_ms) + 10000))
    until found=$(visible_window '^Numerka$'); [ -n "$found" ]; do
        (($(now_ms) > deadline)) && fail "the main window did not appear"
    done
    xdotool type '7*6'
    xdotool key Return
    main=${found%%$'\n'*}
    wait_clipboard 42
    expect_input '7*6'
    close_main
done
ok "7*6 and Enter typed the moment the window is mapped give 42, in each of $early_runs starts"

# ---- 6. A hundred second starts in a row ----------------------------------

start_numerka
main=$(wait_window '^Numerka$') || fail "the main window did not appear"
wait_until 10 "the main window to be active" is_active "$main"

# Every window made on the display while the starts run is logged: a window
# shown for an instant and gone again would not show in the client list. A
# property set on the root window before and after marks the log's span.
xev -root -event substructure -event property >"$work/xev.log" 2>&1 &
started_here $!
# set_mark NAME: a property change on the root window that xev logs by name.
set_mark() { xprop -root -f "$1" 8s -set "$1" 1; }
mark_seen() { grep -q "($1)" "$work/xev.log"; }
# (xev may not have selected its events at the first try: mark until it logs.)
deadline=$(($(now_ms) + 10000))
until mark_seen NUMERKA_E2E_START; do
    (($(now_ms) > deadline)) && fail "the window watcher did not start"
    set_mark NUMERKA_E2E_START
    sleep 0.05
done

before=$(client_list)
state=$(settings_state)
slowest=0
started=${EPOCHREALTIME/./}
for ((i = 1; i <= 100; i++)); do
    t0=${EPOCHREALTIME/./}
    timeout 10 "$app/numerka" >>"$work/numerka.log" 2>&1
    code=$?
    t=$(((${EPOCHREALTIME/./} - t0) / 1000))
    ((t > slowest)) && slowest=$t
    [ "$code" -eq 0 ] || fail "second start $i of 100 ended with exit code $code"
done
total=$(((${EPOCHREALTIME/./} - started) / 1000))
set_mark NUMERKA_E2E_DONE
wait_until 10 "the window watcher to catch up" mark_seen NUMERKA_E2E_DONE
made=$(grep -E '^(CreateNotify|MapNotify|ReparentNotify)' "$work/xev.log")
[ -z "$made" ] || fail "the second starts made windows: $made"
[ "$(client_list)" = "$before" ] || fail "the second starts changed the windows: $before -> $(client_list)"
[ "$(settings_state)" = "$state" ] || fail "the second starts touched the settings file"
kill -0 "$numerka_pid" 2>/dev/null || fail "the first instance ended during the second starts"
ok "a hundred second starts in a row end with 0, make no window and leave the settings alone ($total ms, the slowest $slowest ms)"

activate "$main"
keys Escape
type_text '(1+2)*3'
keys Return
wait_clipboard 9
expect_input '(1+2)*3'
ok "the first instance still calculates after a hundred second starts"

close_main
runtime_folder_empty || fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "after the first closes, no socket or lock is left in the runtime folder"

# ---- 7. A start while the window closes -----------------------------------

# From the moment the close begins until the process has gone, the running
# instance acts on no request. A start in that span must not count on it: it
# waits for the old process to end and then runs itself. Another copy of the
# program that holds the settings writers' lock makes the close last a while
# (each of its writes waits 2 s for the lock, then goes on without it); the
# start comes as soon as the close has begun, when the socket is gone.
printf '[WindowSetting]\nLeftPossitions=200\nTopPossitions=200\nStayOnTop=0\nShowTips=0\n' >"$ini"
start_numerka
main=$(wait_window '^Numerka$') || fail "the main window did not appear"
old_pid=$numerka_pid
# The writers' lock of a file as the program names it in the runtime folder:
# the device and inode of the file's folder and a hash (FNV-1a) of its name.
writers_lock=$XDG_RUNTIME_DIR/$(/usr/bin/python3 - "$ini" <<'PY'
import os, sys
path = sys.argv[1]
folder = os.stat(os.path.dirname(path))
h = 0xcbf29ce484222325
for b in os.fsencode(os.path.basename(path)):
    h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
print("settings-%x-%x-%016x.lock" % (folder.st_dev, folder.st_ino, h))
PY
)
flock -x "$writers_lock" sleep 120 &
lock_holder=$!
lock_held() { ! flock -n "$writers_lock" true; }
wait_until 10 "the other copy to hold the writers' lock" lock_held
activate "$main"
keys alt+F4
closing() { [ ! -e "$XDG_RUNTIME_DIR/TfrmMain" ]; }
wait_until 10 "the close to begin" closing
start_numerka
process_ended "$old_pid" && fail "the close was over before the next start"
wait_until 10 "the closed instance to end" process_ended "$old_pid"
wait "$old_pid" || fail "the closed instance ended with exit code $?"
ended=$(now_ms)
main=
until [ -n "$main" ]; do
    (($(now_ms) > ended + 2000)) && fail "no main window within 2 s of the closed instance's end"
    main=$(visible_window '^Numerka$')
    [ -z "$main" ] && sleep 0.05
done
shown_ms=$(($(now_ms) - ended))
kill -0 "$numerka_pid" 2>/dev/null || fail "the start during the close did not keep running"
running=$(processes_running "$app/numerka")
[ "$running" -eq 1 ] || fail "$running Numerka processes run after a start during the close"
ok "a start while the window closes runs once the old instance has ended (its window $shown_ms ms after)"
kill "$lock_holder"
wait "$lock_holder" 2>/dev/null
rm -f "$writers_lock"

close_main
runtime_folder_empty || fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
ok "after the last instance closes, no socket or lock is left in the runtime folder"

[ ! -s "$work/numerka.log" ] || fail "the program wrote to its console:
$(head -n 20 "$work/numerka.log")"
ok "the program wrote nothing to its console in any of its runs"

echo "screenshots: $out/main-window.png $out/tips-window.png $out/pin-released.png $out/pin-pressed.png"
finish
