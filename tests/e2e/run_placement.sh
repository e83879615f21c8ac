#!/usr/bin/env bash
# End-to-end: the main window's place when the screens have changed since it
# was closed. The built program runs under openbox on real X servers (Xvfb)
# of different sizes, one after the other, as a laptop is docked and
# undocked: closed far out on a large screen, it must come back wholly
# visible on a small one, and wherever the window cannot be whole, with its
# title bar on the screen. The same on screens scaled by Qt (Xft.dpi 144 and
# 192, QT_SCALE_FACTOR=2), where the default place of a first start no longer
# fits. Each case prints its figures.
#
#   run_placement.sh NUMERKA OUTPUT_FOLDER
#
# A screenshot of the screen at a failure is left in OUTPUT_FOLDER.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_placement.sh NUMERKA OUTPUT_FOLDER}")
out=${2:?usage: run_placement.sh NUMERKA OUTPUT_FOLDER}
mkdir -p "$out"
rm -f "$out/placement-failure.png"

source "$(dirname "$0")/x_session.sh"
failure_png=placement-failure.png
need_tools Xvfb openbox xdotool xprop xwininfo xrdb import

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"
ini=$app/numerka.ini

# ---- helpers ------------------------------------------------------------

# The screen's size in device pixels: "width height".
screen_size() {
    xwininfo -root | awk '/  Width:/ {w = $NF} /  Height:/ {h = $NF} END {print w, h}'
}
# The frame as "x y width height" in device pixels.
frame_box() {
    local geometry
    geometry=$(frame_geometry "$1")
    [[ $geometry =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || return 1
    echo "${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}
# The whole frame lies on the screen.
frame_on_screen() {
    local x y w h sw sh
    read -r x y w h < <(frame_box "$1") || return 1
    read -r sw sh < <(screen_size)
    ((x >= 0 && y >= 0 && x + w <= sw && y + h <= sh))
}
# The frame stands at "x y" (device pixels).
frame_at() { [ "$(frame_pos "$1")" = "$2" ]; }
# The frame stopped moving: the same place at two looks 0.3 s apart.
frame_settled() {
    local before
    before=$(frame_pos "$1")
    sleep 0.3
    [ "$(frame_pos "$1")" = "$before" ]
}

start_numerka() {
    "$app/numerka" >>"$work/numerka.log" 2>&1 &
    numerka_pid=$!
    started_here "$numerka_pid"
    main=$(wait_window '^Numerka$' 20) || fail "the main window did not appear"
    wait_until 10 "the main window's frame" has_frame "$main"
}
close_main() {
    activate "$main"
    xdotool key alt+F4
    wait_until 10 "the program to end after its window closed" process_ended "$numerka_pid"
    wait "$numerka_pid" || fail "the program ended with exit code $?"
}
# saved_position: the position in the settings file, "left top".
saved_position() {
    local left top
    left=$(sed -n 's/^LeftPossitions=//p' "$ini" | tr -d '\r')
    top=$(sed -n 's/^TopPossitions=//p' "$ini" | tr -d '\r')
    echo "$left $top"
}
write_settings() {
    printf '[WindowSetting]\nLeftPossitions=%s\nTopPossitions=%s\nStayOnTop=0\nShowTips=0\n' \
        "$1" "$2" >"$ini"
}
describe() {
    local x y w h
    read -r x y w h < <(frame_box "$1")
    echo "frame ${w}x${h} at $x,$y on a $(screen_size | tr ' ' 'x') screen"
}

# ---- closed far out on a large screen --------------------------------------

start_x_session 2560x1600
rm -f "$ini"
start_numerka
wait_until 10 "the first start's frame to settle" frame_settled "$main"
xdotool windowmove "$main" 1600 1500
wait_until 10 "the window to move far out" frame_at "$main" "1600 1500"
close_main
[ "$(saved_position)" = "1600 1500" ] || fail "closing stored $(saved_position), not 1600 1500"
ok "closed at 1600, 1500 on a 2560 x 1600 screen, the position is stored"

# ---- the next start on a small screen -------------------------------------

end_x_session || fail "the X session did not end"
start_x_session 1024x768
before=$(cat "$ini")
start_numerka
read -r fx fy fw fh < <(frame_box "$main")
expected="$((1024 - fw)) $((768 - fh))"
wait_until 10 "the frame to come onto the screen at $expected" frame_at "$main" "$expected"
frame_on_screen "$main" || fail "not the whole frame is on the screen: $(describe "$main")"
[ "$(cat "$ini")" = "$before" ] || fail "the start changed the settings file"
ok "restarted on a 1024 x 768 screen, the whole frame is visible: $(describe "$main")"
close_main
[ "$(saved_position)" = "$expected" ] || fail "closing stored $(saved_position), not $expected"
ok "the settings file kept 1600, 1500 until the close, which stored $expected"

# ---- a screen narrower than the window ------------------------------------

end_x_session || fail "the X session did not end"
start_x_session 800x600
write_settings 2000 1400
start_numerka
read -r fx fy fw fh < <(frame_box "$main")
expected="0 $((600 - fh))"
wait_until 10 "the frame at $expected" frame_at "$main" "$expected"
((fw > 800)) || fail "the frame is only $fw wide: this case needs one wider than the screen"
ok "saved at 2000, 1400, on an 800 x 600 screen the frame starts at its left edge with the title bar on it: $(describe "$main")"
close_main

# ---- scaled screens: the first start's place no longer fits ----------------

# place_scaled SIZE DPI SCALE: a first start (the default place 200, 200) on a
# screen of SIZE device pixels, with Xft.dpi DPI and QT_SCALE_FACTOR SCALE.
place_scaled() {
    end_x_session || fail "the X session did not end"
    start_x_session "$1"
    set_xft_dpi "$2"
    rm -f "$ini"
    QT_SCALE_FACTOR=$3 start_numerka
    wait_until 10 "the whole frame on the screen" frame_on_screen "$main"
    wait_until 10 "the frame to settle" frame_settled "$main"
    frame_on_screen "$main" || fail "not the whole frame is on the screen: $(describe "$main")"
    local shown
    shown=$(describe "$main")
    close_main
    ok "first start at Xft.dpi $2, scale $3: the whole frame is visible, $shown; stored $(saved_position)"
}
place_scaled 1920x1080 192 1
# (1440 x 900 at 1.5 is 960 x 600 in Qt's units, with no fraction left over
# at the screen's edges for Qt to round.)
place_scaled 1440x900 144 1
place_scaled 1920x1080 96 2

[ ! -s "$work/numerka.log" ] || fail "the program wrote to its console:
$(head -n 20 "$work/numerka.log")"
ok "the program wrote nothing to its console"

finish
