# Sourced by the end-to-end scripts after x_session.sh: the push-pin's two
# states as the screen shows them. Needs out (the output folder) and the
# tools import, compare (ImageMagick), xdotool, xprop.
#
#   check_push_pin_states SCALE SUFFIX
#
# The pin's button stands at 817, 8 in the main window, 34 x 24 in the
# window's units; at scale SCALE each unit is SCALE x SCALE device pixels.

# grab_pin WINDOW SCALE FILE: the button's pixels as the screen shows them.
grab_pin() {
    local x y
    read -r x y < <(client_pos "$1")
    import -window root -crop "$((34 * $2))x$((24 * $2))+$((x + 817 * $2))+$((y + 8 * $2))" \
        +repage "$3" 2>/dev/null
}

# differing_pixels A B: how many pixels of two pictures of one size differ
# by more than 15 % (ImageMagick's fuzz: for these pictures, one of the
# colour channels by more than 15 % of its range).
differing_pixels() {
    local count
    count=$(compare -metric AE -fuzz 15% "$1" "$2" null: 2>&1)
    printf '%.0f' "$count"
}

is_above() { [[ $(xprop -id "$1" _NET_WM_STATE 2>/dev/null) == *_NET_WM_STATE_ABOVE* ]]; }
# main_on_top and main_not_on_top look for the window shown now (the pin keeps
# its window; should a click ever make it anew, the new id is found), leave
# its id in main, and succeed when it is on top (not on top).
main_on_top() {
    main=$(visible_window '^Numerka$')
    [ -n "$main" ] && is_above "$main"
}
main_not_on_top() {
    main=$(visible_window '^Numerka$')
    [ -n "$main" ] && [[ $(xprop -id "$main" _NET_WM_STATE 2>/dev/null) != *_NET_WM_STATE_ABOVE* ]]
}

# click_pin WINDOW SCALE: a real click on the button's middle; then the
# pointer goes below the window, so that the button is not drawn hovered.
click_pin() {
    local x y
    read -r x y < <(client_pos "$1")
    xdotool mousemove --sync $((x + 834 * $2)) $((y + 20 * $2)) click 1
    xdotool mousemove --sync $((x + 834 * $2)) $((y + 200 * $2))
}

# pin_looks_pressed: at least the required number of the button's pixels
# differ from the released grab (left in $pin_difference).
pin_looks_pressed() {
    grab_pin "$main" "$pin_scale" "$pin_pressed" || return 1
    pin_difference=$(differing_pixels "$pin_released" "$pin_pressed")
    ((pin_difference >= pin_required))
}
# pin_looks_released: none of the button's pixels differs by more than 15 %
# from the released grab.
pin_looks_released() {
    grab_pin "$main" "$pin_scale" "$work/pin-again.png" || return 1
    pin_difference=$(differing_pixels "$pin_released" "$work/pin-again.png")
    ((pin_difference == 0))
}

# check_push_pin_states SCALE SUFFIX: with the main window ($main) shown and
# its pin up, grabs the button released, clicks it, and grabs it pressed,
# keeping both as $out/pin-released$SUFFIX.png and $out/pin-pressed$SUFFIX.png.
# Fails unless at least 150 of every 816 pixels differ by more than 15 %
# (150 x SCALE x SCALE of the scaled button). Then clicks again and fails
# unless the button looks released again. main holds the id of the window
# shown afterwards.
check_push_pin_states() {
    pin_scale=$1
    pin_released=$out/pin-released$2.png
    pin_pressed=$out/pin-pressed$2.png
    pin_required=$((150 * pin_scale * pin_scale))
    local x y total=$((816 * pin_scale * pin_scale))
    rm -f "$pin_released" "$pin_pressed"

    main_not_on_top || fail "the window is on top before the pin was clicked"
    read -r x y < <(client_pos "$main")
    xdotool mousemove --sync "$x" $((y + 200 * pin_scale))
    sleep 0.3 # the button drawn without the pointer over it
    grab_pin "$main" "$pin_scale" "$pin_released" || fail "no grab of the released push-pin"

    click_pin "$main" "$pin_scale"
    wait_until 10 "the window to stay on top after the pin's click" main_on_top
    poll_until 10 pin_looks_pressed ||
        fail "the pressed push-pin differs from the released one in only ${pin_difference:-no} of $total pixels by more than 15 % (at least $pin_required wanted)"
    ok "at scale $pin_scale the pressed push-pin differs from the released one in $pin_difference of $total pixels by more than 15 % (pin-released$2.png, pin-pressed$2.png)"

    click_pin "$main" "$pin_scale"
    wait_until 10 "the window to leave the top after the pin's second click" main_not_on_top
    poll_until 10 pin_looks_released ||
        fail "released again, the push-pin still differs from its first look in $pin_difference pixels"
    ok "at scale $pin_scale a second click releases the push-pin and it looks as before"
}
