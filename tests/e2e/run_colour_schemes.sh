#!/usr/bin/env bash
# End-to-end: Numerka under the colour schemes people set on a Linux desktop,
# through qt6ct (QT_QPA_PLATFORMTHEME=qt6ct, its configuration in a private
# XDG_CONFIG_HOME): qt6ct's own "darker" scheme and a high-contrast one
# (white on black). For each, on a first start (the tips window shown, then
# hidden with Esc), 12,5*(3-1)/4 and 1/0 are typed, and the contrasts are
# read from screenshots (contrast.py, the WCAG 2 ratio): the tips check
# box's caption, the typed input, the result and the error against what lies
# behind them,
# at 4.5:1 or better; the push-pin released and pressed and the "i" against
# their buttons' faces, at 3:1 or better.
#
#   run_colour_schemes.sh NUMERKA OUTPUT_FOLDER
#
# Leaves colours-SCHEME-main.png (the error shown), colours-SCHEME-pressed.png
# (the pin pressed) and colours-SCHEME-tips.png in OUTPUT_FOLDER, for SCHEME
# darker and high-contrast.
set -uo pipefail

numerka=$(readlink -f "${1:?usage: run_colour_schemes.sh NUMERKA OUTPUT_FOLDER}")
out=${2:?usage: run_colour_schemes.sh NUMERKA OUTPUT_FOLDER}
mkdir -p "$out"
rm -f "$out/failure.png" "$out"/colours-*.png

here=$(dirname "$0")
source "$here/x_session.sh"
need_tools Xvfb openbox xdotool xclip xprop xwininfo import convert python3
[ -n "$(find /usr/lib -path '*/qt6/plugins/platformthemes/libqt6ct.so' -print -quit 2>/dev/null)" ] ||
    { echo "missing: qt6ct (scripts/deps.sh test installs it)"; exit 1; }

contrast() { python3 "$here/contrast.py" "$@"; }
# at_least FIGURE LIMIT: FIGURE is LIMIT or more.
at_least() { awk -v f="$1" -v l="$2" 'BEGIN {exit !(f >= l)}'; }

# qt6ct's colour files list the palette's roles in Qt's order: WindowText,
# Button, Light, Midlight, Dark, Mid, Text, BrightText, ButtonText, Base,
# Window, Shadow, Highlight, HighlightedText, Link, LinkVisited,
# AlternateBase, NoRole, ToolTipBase, ToolTipText, PlaceholderText.
write_high_contrast() {
    local colours='#ffffff, #000000, #ffffff, #c0c0c0, #808080, #404040, #ffffff, #ffffff, #ffffff, #000000, #000000, #000000, #00ffff, #000000, #ffff00, #ff80ff, #000000, #000000, #000000, #ffffff, #c0c0c0'
    printf '[ColorScheme]\nactive_colors=%s\ndisabled_colors=%s\ninactive_colors=%s\n' \
        "$colours" "$colours" "$colours" >"$1"
}

# Which pixels are the error's: red well above green.
result_shows_error() {
    local x y pixels
    read -r x y < <(client_pos "$main")
    pixels=$(import -window root -crop "225x16+$((x + 541))+$((y + 12))" -depth 8 txt:- 2>/dev/null)
    awk -F'[(),]+' '/^[0-9]/ {if ($3 - $4 > 100) found = 1} END {exit !found}' <<<"$pixels"
}

# shot FILE: the whole screen, for the readings.
shot() { import -window root "$1" 2>/dev/null || fail "no screenshot"; }

# expect_text WHAT FILE X Y W H: the text there reads at 4.5:1 or better.
expect_text() {
    local figure
    figure=$(contrast text "$2" "$3" "$4" "$5" "$6") || fail "no reading of $1"
    at_least "$figure" 4.5 || fail "under $scheme $1 reads at $figure:1 (4.5:1 wanted)"
    ok "under $scheme $1 reads at $figure:1"
}
# expect_picture WHAT FILE X Y W H FACE_X: the picture there stands out
# from its face at 3:1 or better.
expect_picture() {
    local figure
    figure=$(contrast picture "$2" "$3" "$4" "$5" "$6" "$7") || fail "no reading of $1"
    at_least "$figure" 3 || fail "under $scheme $1 stands out at $figure:1 (3:1 wanted)"
    ok "under $scheme $1 stands out from its button at $figure:1"
}

# run_scheme NAME COLOURS_FILE BASE: a first start under the scheme, whose
# fields have the background BASE.
run_scheme() {
    scheme=$1
    local colours=$2 base=$3 x y tx ty file
    start_x_session 1280x1024
    export XDG_CONFIG_HOME=$work/config-$scheme XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
    mkdir -p "$XDG_CONFIG_HOME/qt6ct"
    printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\nstandard_dialogs=default\nicon_theme=\n' \
        "$colours" >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
    local app=$work/app-$scheme
    mkdir "$app"
    cp "$numerka" "$app/numerka"
    QT_QPA_PLATFORMTHEME=qt6ct "$app/numerka" >>"$work/numerka.log" 2>&1 &
    started_here $!
    tips=$(wait_window '^Numerka - Tipy & Triky$') || fail "the tips window did not appear"
    main=$(wait_window '^Numerka$') || fail "the main window did not appear"
    wait_until 10 "the tips window to take the focus at the first activation" is_active "$tips"
    read -r x y < <(client_pos "$main")
    read -r tx ty < <(client_pos "$tips")
    xdotool mousemove --sync $((x + 400)) $((y + 300)) # nothing drawn hovered
    # The caption read with the main window active, so that no focus frame
    # stands around it, from 22 pixels right of the box's left edge, clear of
    # a style's larger box.
    activate "$main"
    file=$work/shot.png
    sleep 0.3
    shot "$file"
    expect_text "the tips check box's caption" "$file" $((tx + 31)) $((ty + 236)) 117 17
    import -window root -crop "$(frame_geometry "$tips")" +repage "$out/colours-$scheme-tips.png" \
        2>/dev/null || fail "no screenshot of the tips window"
    # Esc hides the tips window, which stands over the input field.
    activate "$tips"
    xdotool key Escape
    tips_hidden() { [ -z "$(visible_window '^Numerka - Tipy & Triky$')" ]; }
    wait_until 10 "the tips window to hide on Esc" tips_hidden
    activate "$main"

    # The scheme is in force: the fields have its background.
    xdotool key --delay 40 BackSpace
    xdotool type --delay 40 '12,5*(3-1)/4'
    sleep 0.3
    shot "$file"
    [ "$(contrast colour "$file" $((x + 11)) $((y + 11)) 476 18)" = "$base" ] ||
        fail "under $scheme the input field is not $base: qt6ct's palette is not in force"
    expect_text "the typed input" "$file" $((x + 11)) $((y + 11)) 476 18

    xdotool key Return
    wait_until 10 "6.25 on the clipboard" eval 'clipboard_is 6.25 || clipboard_is 6,25'
    sleep 0.3
    shot "$file"
    expect_text "the result" "$file" $((x + 539)) $((y + 11)) 229 18

    xdotool key --delay 40 Escape
    xdotool type --delay 40 '1/0'
    xdotool key Return
    wait_until 10 "the error in the result field" result_shows_error
    sleep 0.3
    shot "$file"
    expect_text "the error" "$file" $((x + 539)) $((y + 11)) 229 18
    # The pictures: the push-pin at 817, 8 and the "i" at 857, 8, each in a
    # 34 x 24 button, read where the picture lies, against the face beside it.
    expect_picture "the released push-pin" "$file" $((x + 820)) $((y + 11)) 29 18 $((x + 820))
    [ "$(contrast colour "$file" $((x + 820)) $((y + 11)) 1 1)" = \
        "$(contrast colour "$file" $((x + 781)) $((y + 11)) 1 1)" ] ||
        fail "under $scheme the released push-pin has a square of its own"
    ok "under $scheme the released push-pin lies on the button's face, as \"C\" has it"
    expect_picture "the \"i\"" "$file" $((x + 862)) $((y + 12)) 24 16 $((x + 862))
    import -window root -crop "$(frame_geometry "$main")" +repage "$out/colours-$scheme-main.png" \
        2>/dev/null || fail "no screenshot of the main window"

    xdotool mousemove --sync $((x + 834)) $((y + 20)) click 1
    xdotool mousemove --sync $((x + 400)) $((y + 300))
    pin_on_top() { [[ $(xprop -id "$main" _NET_WM_STATE 2>/dev/null) == *_NET_WM_STATE_ABOVE* ]]; }
    wait_until 10 "the window on top after the pin's click" pin_on_top
    sleep 0.3
    shot "$file"
    expect_picture "the pressed push-pin" "$file" $((x + 820)) $((y + 11)) 29 18 $((x + 820))
    import -window root -crop "$(frame_geometry "$main")" +repage "$out/colours-$scheme-pressed.png" \
        2>/dev/null || fail "no screenshot of the pressed push-pin"
    end_x_session || fail "the X session of $scheme did not end"
}

run_scheme darker /usr/share/qt6ct/colors/darker.conf '#3d3d3d'
mkdir -p "$work/colours"
write_high_contrast "$work/colours/high-contrast.conf"
run_scheme high-contrast "$work/colours/high-contrast.conf" '#000000'
finish
