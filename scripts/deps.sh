#!/usr/bin/env bash
# Installs the Debian packages that building and testing Numerka need.
# Usage: scripts/deps.sh [run|test]   (run: build and run; test: everything)
set -euo pipefail

what=${1:-test}
packages=(cmake g++ make pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core)
# xcb: the activation request and the startup message of a second start
packages+=(libxcb1-dev)
# Qt's own texts (context menus, standard buttons) in the user's language
packages+=(qt6-translations-l10n)
if [ "$what" = test ]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool xclip x11-utils
               openbox imagemagick desktop-file-utils
               x11-xkb-utils  # setxkbmap: the keypad under the Czech layout
               x11-xserver-utils  # xrdb: Xft.dpi for the placement on scaled screens
               locales clang libclang-rt-dev)  # clang's libFuzzer and sanitizers
    packages+=(appstream)  # appstreamcli: the install test validates the AppStream metainfo
    packages+=(man-db)     # man and lexgrog: the manual page test renders numerka-calc.1
    packages+=(reuse git)  # reuse lint: every file's licence; git tells it the ignored build folders
    # GNOME's window manager with a session bus, and a GTK window to type in (zenity:
    # GTK 3 on Debian 12, GTK 4 on Debian 13)
    packages+=(mutter dbus-daemon zenity)
    # Wayland without X: Qt's Wayland plugin, the test launcher's protocols,
    # and mutter's remote-desktop keyboard driven from Python
    packages+=(qt6-wayland libwayland-dev wayland-protocols python3-dbus)
    # a clipboard history that owns no CLIPBOARD_MANAGER: the clipboard after the
    # close (Diodon: Debian 13 has no parcellite, and its clipit only points to Diodon)
    packages+=(diodon)
    packages+=(at-spi2-core    # the accessibility bus the AT-SPI end-to-end test reads
               dbus            # dbus-run-session and dbus-send: a private session for that bus
               python3-pyatspi) # Debian's Python binding of AT-SPI, for that test's checks
    packages+=(qt6ct)  # the desktop's colour schemes (dark, high contrast) for the colour-scheme test
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq

# Every name is one that Debian 12 (bookworm) and 13 (trixie) both have; a
# release without one of them is told which, before apt tries anything.
unknown=()
for p in "${missing[@]}"; do
    [[ $(apt-cache policy "$p" 2>/dev/null) == *'Candidate: '[0-9]* ]] || unknown+=("$p")
done
if [ ${#unknown[@]} -gt 0 ]; then
    release=$( (. /etc/os-release && echo "${PRETTY_NAME:-$ID $VERSION_ID}") 2>/dev/null || echo "this system")
    echo "scripts/deps.sh: $release has no package named: ${unknown[*]}" >&2
    echo "Numerka is built and tested on Debian 12 (bookworm) and 13 (trixie); on another release," >&2
    echo "install what stands in for these by hand (see scripts/deps.sh for what each is for)." >&2
    exit 1
fi
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
