#!/usr/bin/env bash
# Runs Numerka's tests on another Debian release, as a new user meets it
# there: a fresh minimal Debian (debootstrap --variant=minbase, as a container
# image is) in a private folder, this source tree copied into it, and the
# README's test command run inside, in mount and PID namespaces of its own
# (the tests, once the packages are in, in a network namespace too).
#
#   scripts/test-on-debian.sh RELEASE [--all] [--root FOLDER]
#
#   RELEASE        a Debian release's code name: trixie (13), bookworm (12)
#   --all          every test of scripts/test.sh (with the sanitizer build and
#                  the fuzz targets); without it, the normal build's unit,
#                  widget and end-to-end tests (scripts/test.sh normal)
#   --root FOLDER  the system in FOLDER, made there first when FOLDER holds
#                  none yet, and kept afterwards (for a second run, or a look
#                  inside); without it, a fresh temporary folder in
#                  ${TMPDIR:-/var/tmp} that is removed at the end, whatever
#                  happens
#
# Needs root (debootstrap, chroot, mount namespaces), debootstrap and the
# network to the Debian mirror ($DEBIAN_MIRROR, http://deb.debian.org/debian
# unless set). The source tree is copied without its build folders and without
# what git ignores. Everything mounted for the run (/proc, /sys, /dev, /tmp)
# is mounted only inside the private mount namespace, so it is gone with the
# namespace, before anything is removed. Exit status: that of the tests.
set -euo pipefail

usage="usage: scripts/test-on-debian.sh RELEASE [--all] [--root FOLDER]"

# ---- inside the namespaces: PID 1 of a new PID namespace ----------------

# inside SOURCE ROOT RELEASE MIRROR WHAT: makes the system when ROOT holds
# none, copies the source tree in and runs the tests there. Everything
# mounted here is private to this namespace.
inside() {
    local source=$1 root=$2 release=$3 mirror=$4 what=$5
    if [ ! -x "$root/usr/bin/apt-get" ]; then
        echo "== Debian $release (minbase) into $root"
        local started=$SECONDS log
        log=$(mktemp)
        debootstrap --variant=minbase "$release" "$root" "$mirror" >"$log" 2>&1 ||
            { tail -n 30 "$log"; echo "debootstrap failed"; return 1; }
        rm -f "$log"
        echo "made in $((SECONDS - started)) s"
    fi
    copy_source "$source" "$root/src"
    # Name resolution as the machine has it, for apt.
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"

    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
    # A /dev of its own: the usual nodes, a fresh pseudo-terminal instance
    # and shared memory; nothing of the machine's /dev is reachable.
    mount -t tmpfs -o mode=755,nosuid,size=16m dev "$root/dev"
    local node
    for node in 'null c 1 3' 'zero c 1 5' 'full c 1 7' 'random c 1 8' 'urandom c 1 9' \
                'tty c 5 0'; do
        # shellcheck disable=SC2086 # name, type, major and minor
        mknod -m 666 "$root/dev/"$node
    done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
    ln -s pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"

    local command=(scripts/test.sh)
    [ "$what" = all ] || command+=(normal)
    echo "== Debian $(. "$root/etc/os-release" && echo "$VERSION"): ${command[*]}"
    # The packages first, from the mirror; then the tests in a network
    # namespace of their own, with no network at all: their X servers and
    # buses (abstract sockets among them) meet no one else's on the machine.
    in_system "$root" scripts/deps.sh test
    in_system --no-network "$root" "${command[@]}"
}

# in_system [--no-network] ROOT COMMAND...: COMMAND in the source tree in
# ROOT, in a clean environment, as a fresh login as root has it; with
# --no-network, in a network namespace of its own.
in_system() {
    local prefix=() root
    if [ "$1" = --no-network ]; then
        prefix=(unshare --net)
        shift
    fi
    root=$1
    shift
    "${prefix[@]}" chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" CI="${CI:-}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        /bin/bash -c 'cd /src && exec "$@"' bash "$@" </dev/null
}

# copy_source SOURCE TARGET: the source tree as git sees it, its tracked and
# untracked files and nothing it ignores (the build folders among them). It
# becomes a git checkout there too, so that the licence check can tell
# sources from build output. Build folders already in TARGET are kept, so a
# second run in a kept system builds only what changed.
copy_source() {
    mkdir -p "$2"
    find "$2" -mindepth 1 -maxdepth 1 ! -name 'build*' -exec rm -rf --one-file-system {} +
    (cd "$1" && git ls-files -z --cached --others --exclude-standard |
         xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
         tar --null -T - -cf -) | tar -xf - -C "$2"
    git -C "$2" init -q
    git -C "$2" add -A
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit
fi

# ---- outside: the folder, the copy, the namespaces, the cleanup ---------

release=
what=normal
root=
keep=
while [ $# -gt 0 ]; do
    case $1 in
    --all) what=all ;;
    --root)
        [ $# -ge 2 ] || { echo "$usage"; exit 2; }
        root=$2 keep=1
        shift
        ;;
    -*) echo "$usage"; exit 2 ;;
    *)
        [ -z "$release" ] || { echo "$usage"; exit 2; }
        release=$1
        ;;
    esac
    shift
done
[[ $release =~ ^[a-z]+$ ]] || { echo "$usage"; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "scripts/test-on-debian.sh needs root (debootstrap, chroot, namespaces)"; exit 1; }
for tool in debootstrap unshare chroot git; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (apt-get install debootstrap git)"; exit 1; }
done
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
source_root=$(cd "$(dirname "$0")/.." && pwd)

cleanup() {
    local code=$? first i
    trap '' INT TERM
    set +e
    if [ -n "${ns_pid:-}" ] && kill -0 "$ns_pid" 2>/dev/null; then
        # unshare waits with SIGTERM ignored; killed, it takes the
        # namespace's first process with it (--kill-child), and with that one
        # every process of the namespace ends.
        first=$(cat "/proc/$ns_pid/task/$ns_pid/children" 2>/dev/null)
        kill -KILL "$ns_pid" 2>/dev/null
        wait "$ns_pid" 2>/dev/null
        for ((i = 0; i < 100; i++)); do
            [ -n "$first" ] && [ -e "/proc/${first%% *}" ] &&
                [[ $(cat "/proc/${first%% *}/stat" 2>/dev/null) != *') Z '* ]] || break
            sleep 0.1
        done
    fi
    if [ -z "$keep" ] && [ -n "$root" ] && [ -d "$root" ]; then
        # The mounts were private to the namespace, which has ended; should
        # one still show here, nothing is removed.
        if findmnt -rn -o TARGET | grep -qF "$root"; then
            echo "still mounted under $root, left as it is: $(findmnt -rn -o TARGET | grep -F "$root")"
        else
            rm -rf --one-file-system "$root"
        fi
    fi
    exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "$root" ]; then
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/numerka-debian-$release.XXXXXX")
    chmod 755 "$root"
else
    mkdir -p "$root"
    root=$(cd "$root" && pwd)
fi
case $root/ in
"$source_root"/*) echo "the system's folder must lie outside the source tree: $root"; exit 2 ;;
esac

unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
    bash "$source_root/scripts/test-on-debian.sh" --inside "$source_root" "$root" "$release" "$mirror" "$what" &
ns_pid=$!
wait "$ns_pid"
