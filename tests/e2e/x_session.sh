# Sourced by the end-to-end scripts that need an X session of their own: a
# temporary folder, a real X server (Xvfb) of a chosen size under openbox or
# a window manager the script starts, bounded waits, the window and clipboard
# helpers, and the cleanup of everything started.
#
#   source x_session.sh
#   start_x_session 2560x1600     # screen size; exports DISPLAY
#   ...; ok "what held"; fail "what did not"
#   finish                        # prints the closing line, exits 0
#
# start_x_session is start_x_server (Xvfb alone) and then start_openbox; a
# script that runs another window manager calls start_x_server, starts its
# own and waits for wm_ready.
#
# Every process a script starts goes into pids (started_here PID) and is
# ended on the way out, also after a failure. fail shows the logs in $work
# and keeps a picture of the screen as $out/$failure_png (failure.png unless
# the script names it otherwise); set out first.

# Every program runs in the locale of a bare session (C, as a container or
# a service has it), whatever the caller's: the same on every machine, and
# the one where Qt has the most to say on the console.
unset "${!LC_@}"
export LANG=C

work=$(mktemp -d)
pids=() # every process started here, ended in this order's reverse
xvfb_pid=
passed=0
failure_png=failure.png

cleanup() {
    local i pid alive deadline
    # A SIGINT or SIGTERM now (a ctest timeout at the end) would cut the
    # cleanup short and leave the X server running.
    trap '' INT TERM
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
    done
    # Whatever has not ended five seconds after SIGTERM is killed.
    deadline=$(($(date +%s) + 5))
    while :; do
        alive=()
        for pid in "${pids[@]}"; do
            kill -0 "$pid" 2>/dev/null && alive+=("$pid")
        done
        if [ ${#alive[@]} -eq 0 ] || [ "$(date +%s)" -ge "$deadline" ]; then
            break
        fi
        sleep 0.1
    done
    [ ${#alive[@]} -eq 0 ] || kill -KILL "${alive[@]}" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

started_here() { pids+=("$1"); }

fail() {
    echo "not ok - $*"
    # What the screen showed, for whoever looks into the failure.
    [ -n "${DISPLAY:-}" ] && [ -n "${out:-}" ] && import -window root "$out/$failure_png" 2>/dev/null &&
        echo "screen at the failure: $out/$failure_png"
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- ${log##*/}"; tail -n 20 "$log"; }
    done
    echo "$passed passed, 1 failed"
    exit 1
}
ok() {
    passed=$((passed + 1))
    echo "ok - $*"
}
finish() {
    echo "$passed passed, 0 failed"
    exit 0
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null ||
            { echo "missing tool: $tool (scripts/deps.sh test installs it)"; exit 1; }
    done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# poll_until SECONDS COMMAND...: polls COMMAND until it succeeds; fails
# (returns 1) after SECONDS.
poll_until() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@"; do
        (($(now_ms) > deadline)) && return 1
        sleep 0.05
    done
}
# wait_until SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; the
# test fails after SECONDS.
wait_until() {
    local limit=$1 what=$2
    shift 2
    poll_until "$limit" "$@" || fail "timed out after ${limit}s waiting for $what"
}

# start_x_server WIDTHxHEIGHT: Xvfb with one screen of that size at 96 dots
# per inch, for the Qt programs through xcb. The program gets a runtime
# folder of its own. The server does not reset when its last client leaves
# (-noreset): the check below is such a client, and a window manager
# connecting during the reset it would cause could not open the display.
start_x_server() {
    local attempt
    display_ready() { [ -s "$work/display" ]; }
    for attempt in 1 2 3; do
        exec 3>"$work/display"
        Xvfb -displayfd 3 -screen 0 "$1x24" -dpi 96 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        exec 3>&-
        wait_until 10 "Xvfb to start" display_ready
        export DISPLAY=:$(head -n1 "$work/display")
        # Another X server (another test's) that ends at this moment under
        # the same number can take the new one's socket with it; a server no
        # client can reach is started anew.
        xprop -root >/dev/null 2>&1 && break
        echo "# X server $DISPLAY unreachable at start, attempt $attempt" >>"$work/xvfb-retries.log"
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    done
    [ -n "$xvfb_pid" ] || fail "no X server that a client can reach"
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
    export XDG_RUNTIME_DIR=$work/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# start_session_bus: a D-Bus session bus of the test's own, exported in
# DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
    exec 3>"$work/bus"
    dbus-daemon --session --nofork --nopidfile --print-address=3 >"$work/dbus.log" 2>&1 &
    started_here $!
    exec 3>&-
    bus_ready() { [ -s "$work/bus" ]; }
    wait_until 10 "the session bus" bus_ready
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# A window manager runs on the display. (Outputs are taken whole before they
# are searched: with pipefail, a grep -q that stops reading early would fail
# the writer and so the check.)
wm_ready() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) == *'window id'* ]]; }

# start_openbox: openbox on the display, in a plain configuration: new
# windows take the focus, Alt+F4 closes, nothing else is bound (Alt+Left and
# Alt+Right reach the program), and no animation moves a frame after a
# request has been answered.
start_openbox() {
    cat >"$work/openbox.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <theme><animateIconify>no</animateIconify></theme>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse/>
</openbox_config>
EOF
    openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
    started_here $!
    wait_until 10 "the window manager" wm_ready
}

# start_x_session WIDTHxHEIGHT: the X server of that size under openbox.
start_x_session() {
    start_x_server "$1"
    start_openbox
}

# end_x_session: ends every process started so far and the X server, and
# removes the runtime folder, so that start_x_session can start anew (a
# screen of another size, as after undocking). Fails (returns 1) when they
# have not ended within 10 s.
end_x_session() {
    local pid
    for pid in "${pids[@]}" "$xvfb_pid"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}" "$xvfb_pid"; do
        poll_until 10 process_ended "$pid" || return 1
        wait "$pid" 2>/dev/null
    done
    pids=()
    xvfb_pid=
    rm -rf "$XDG_RUNTIME_DIR"
    unset DISPLAY
}

# set_xft_dpi DPI: the X resource that Qt reads for its scale (96 for 1),
# once a client keeps the X server from resetting (the window manager).
set_xft_dpi() {
    printf 'Xft.dpi: %s\n' "$1" | xrdb -nocpp -merge
}

# is_client_window ID: the window is a program's own top-level window: the
# window manager manages it (it has WM_STATE, which a window manager sets on
# the clients it manages and on nothing else), and the process it names
# (_NET_WM_PID, which Qt and GTK set and xmessage does not) still runs. Not
# so the frames that mutter 44 and later draw around X11 windows in a client
# of their own (mutter-x11-frames): they are titled like the window they
# frame, and have no WM_STATE.
is_client_window() {
    local props pid
    props=$(xprop -id "$1" WM_STATE _NET_WM_PID 2>/dev/null)
    [[ $props == *'window state:'* ]] || return 1
    pid=$(sed -n 's/^_NET_WM_PID(CARDINAL) = \([0-9]*\)$/\1/p' <<<"$props")
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null
}
# visible_windows PATTERN: the programs' own top-level windows on the screen
# whose whole title matches the pattern, one id a line. Every look for a
# window by its title goes through here.
visible_windows() {
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        is_client_window "$id" && echo "$id"
    done
    return 0
}
# The one such window, or nothing.
visible_window() {
    local ids
    ids=$(visible_windows "$1")
    echo "${ids%%$'\n'*}"
}
# wait_window PATTERN [SECONDS]: the window's id once it is on the screen;
# fails (returns 1) after SECONDS, 10 unless given.
wait_window() {
    local id=
    local deadline=$(($(now_ms) + ${2:-10} * 1000))
    while [ -z "$id" ]; do
        (($(now_ms) > deadline)) && return 1
        id=$(visible_window "$1")
        [ -z "$id" ] && sleep 0.05
    done
    echo "$id"
}
# The client area's top-left corner on the screen: "x y".
client_pos() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                             END {print x, y}'
}
# The client area's size: "width height".
client_size() {
    xwininfo -id "$1" | awk '/  Width:/ {w = $NF} /  Height:/ {h = $NF} END {print w, h}'
}
# The window manager's frame around the client: "left right top bottom".
frame_extents() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep '=' | sed 's/.*= //; s/,/ /g')
    echo "${extents:-0 0 0 0}"
}
# The outer frame's top-left corner, which the program stores: "x y".
frame_pos() {
    local x y left top
    read -r x y < <(client_pos "$1")
    read -r left _ top _ < <(frame_extents "$1")
    echo "$((x - left)) $((y - top))"
}
# The outer frame as an ImageMagick crop geometry: "WxH+X+Y".
frame_geometry() {
    local x y w h left right top bottom
    read -r x y < <(client_pos "$1")
    read -r w h < <(client_size "$1")
    read -r left right top bottom < <(frame_extents "$1")
    echo "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))"
}
# The frame is drawn once the window manager has set its extents.
has_frame() { [ "$(frame_extents "$1")" != "0 0 0 0" ]; }
active_window() { xdotool getactivewindow 2>/dev/null; }
is_active() { [ "$(active_window)" = "$1" ]; }
activate() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    wait_until 10 "window $1 to be active" is_active "$1"
}
is_iconic() { [[ $(xprop -id "$1" WM_STATE 2>/dev/null) == *'window state: Iconic'* ]]; }
process_ended() { ! kill -0 "$1" 2>/dev/null; }
# is_clipboard_holder PID: the process is a clipboard holder, which a closed
# Numerka leaves (the same executable, run with its private argument).
is_clipboard_holder() {
    local args
    mapfile -d '' -t args <"/proc/$1/cmdline" 2>/dev/null
    [ "${args[1]:-}" = --numerka-clipboard-holder ]
}
# processes_running PROGRAM: how many processes run that executable, the
# clipboard holders left by closed ones not counted.
processes_running() {
    local proc count=0
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/exe" 2>/dev/null)" = "$1" ] && ! is_clipboard_holder "${proc#/proc/}" &&
            count=$((count + 1))
    done
    echo "$count"
}
# clipboard_holders PROGRAM: the process ids of the clipboard holders running
# that executable, one a line.
clipboard_holders() {
    local proc
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/exe" 2>/dev/null)" = "$1" ] && is_clipboard_holder "${proc#/proc/}" &&
            echo "${proc#/proc/}"
    done
}

# The clipboard's text, as a program pasting it gets it.
clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
# wait_clipboard TEXT: the test fails unless TEXT is on the clipboard within
# 10 s.
wait_clipboard() {
    local deadline=$(($(now_ms) + 10000))
    until clipboard_is "$1"; do
        (($(now_ms) > deadline)) && fail "timed out waiting for \"$1\" on the clipboard; it holds \"$(clipboard)\""
        sleep 0.05
    done
}
set_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard -i 2>/dev/null
    wait_clipboard "$1"
}
