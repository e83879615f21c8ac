#!/usr/bin/env bash
# End-to-end: Numerka on a high-DPI screen. The built program runs with
# QT_SCALE_FACTOR=2 on a real X server 2560 pixels wide, its window put at
# 0, 0 through the settings file; the window must be twice as large in each
# direction, and the screenshots of both windows are kept for a look at the
# pictures (push-pin, information sign) drawn at that scale.
#
#   run_scale.sh NUMERKA OUTPUT_FOLDER
#
# Leaves main-window-scale2.png, tips-window-scale2.png and the push-pin's
# button released and pressed (pin-released-scale2.png, pin-pressed-scale2.png)
# in OUTPUT_FOLDER.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_scale.sh NUMERKA OUTPUT_FOLDER}")
out=${2:?usage: run_scale.sh NUMERKA OUTPUT_FOLDER}
mkdir -p "$out"
rm -f "$out/failure.png" "$out/main-window-scale2.png" "$out/tips-window-scale2.png"

source "$(dirname "$0")/x_session.sh"
source "$(dirname "$0")/push_pin.sh"
need_tools Xvfb openbox xdotool xprop xwininfo import compare
start_x_session 2560x1600

app=$work/app
mkdir "$app"
cp "$numerka" "$app/numerka"
printf '[WindowSetting]\nLeftPossitions=0\nTopPossitions=0\nStayOnTop=0\nShowTips=1\n' \
    >"$app/numerka.ini"

QT_SCALE_FACTOR=2 "$app/numerka" >>"$work/numerka.log" 2>&1 &
numerka_pid=$!
started_here "$numerka_pid"
main=$(wait_window '^Numerka$' 20) || fail "the main window did not appear"
tips=$(wait_window '^Numerka - Tipy & Triky$' 20) || fail "the tips window did not appear"
wait_until 10 "the main window's frame" has_frame "$main"
wait_until 10 "the tips window's frame" has_frame "$tips"

[ "$(client_size "$main")" = "1794 80" ] ||
    fail "the main window's client area is $(client_size "$main"), not 1794 80"
ok "at scale 2 the main window's client area is 1794 x 80 (897 x 40 doubled)"

[ "$(frame_pos "$main")" = "0 0" ] || fail "the main window stands at $(frame_pos "$main"), not 0 0"
ok "the main window stands at 0, 0 as the settings file says"

[ "$(client_size "$tips")" = "946 534" ] ||
    fail "the tips window's client area is $(client_size "$tips"), not 946 534"
ok "at scale 2 the tips window's client area is 946 x 534 (473 x 267 doubled)"

# The tips window takes the focus at the first activation; the main window is
# activated again so that it is drawn as a user works with it.
wait_until 10 "the tips window to take the focus" is_active "$tips"
activate "$main"
# Drawn: the result field shows the answer of a calculation.
xdotool type --delay 40 '2+3'
xdotool key Return
sleep 0.5
import -window root -crop "$(frame_geometry "$tips")" +repage "$out/tips-window-scale2.png" \
    2>/dev/null || fail "no screenshot of the tips window"
import -window root -crop "$(frame_geometry "$main")" +repage "$out/main-window-scale2.png" \
    2>/dev/null || fail "no screenshot of the main window"
ok "screenshots of both windows at scale 2 kept"

# A picture blown up from 1x pixels is smoothed: each of its edges runs over
# two device pixels, and no two neighbouring pixels differ by much. Painted
# at scale 2, its outlines stay sharp. steep_edges X Y W H: in that part of
# the client area (device pixels), how many pairs of neighbouring pixels
# differ in brightness by more than 120 of 255.
steep_edges() {
    local x y
    read -r x y < <(client_pos "$main")
    import -window root -crop "$3x$4+$((x + $1))+$((y + $2))" +repage -depth 8 txt:- 2>/dev/null |
        awk -F'[,: ()]+' '
            /^[0-9]/ {
                light[$1, $2] = 0.299 * $3 + 0.587 * $4 + 0.114 * $5
                if ($1 > w) w = $1
                if ($2 > h) h = $2
            }
            function steep(a, b) { return (a - b > 120 || b - a > 120) }
            END {
                n = 0
                for (x = 0; x <= w; x++)
                    for (y = 0; y <= h; y++) {
                        n += (x < w && steep(light[x, y], light[x + 1, y]))
                        n += (y < h && steep(light[x, y], light[x, y + 1]))
                    }
                print n
            }'
}
# The push-pin: 30 x 20 at 819, 10 in the window (its button at 817, 8); the
# information sign: 16 x 16 at 866, 12. Painted at scale 2 they have 126 and
# 76 such pairs; blown up from 1x pixmaps, none.
pin_edges=$(steep_edges 1638 20 60 40)
info_edges=$(steep_edges 1732 24 32 32)
((pin_edges >= 20 && info_edges >= 20)) ||
    fail "the pictures look blown up: only $pin_edges sharp edge pixels in the push-pin and $info_edges in the information sign"
ok "the push-pin and the information sign are painted at scale 2 ($pin_edges and $info_edges sharp edge pixels)"

# The push-pin's down state shows as plainly on the doubled button (68 x 48).
check_push_pin_states 2 -scale2

activate "$main"
xdotool key alt+F4
wait_until 10 "the program to end after its window closed" process_ended "$numerka_pid"
wait "$numerka_pid"
code=$?
[ "$code" -eq 0 ] || fail "the program ended with exit code $code"
settings=$(tr -d '\r' <"$app/numerka.ini")
[[ $settings == *$'LeftPossitions=0\nTopPossitions=0\n'* ]] ||
    fail "closing stored another position:
$settings"
ok "closing at scale 2 stores the position 0, 0 in the window's own units"

echo "screenshots: $out/main-window-scale2.png $out/tips-window-scale2.png" \
    "$out/pin-released-scale2.png $out/pin-pressed-scale2.png"
finish
