#!/usr/bin/env bash
# Measures Numerka's start-up under Xvfb against the floor (a minimal Qt 6
# Widgets window): median time from start to the main window mapped, and the
# resident memory and the processor time used one second after start, over
# RUNS runs each, interleaved. The processor time varies far less with other
# load of the machine than the time to map.
#   bench/startup/measure.sh [path/to/numerka] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
numerka=${1:-$root/build/app/numerka}
runs=${2:-10}
numerka=$(readlink -f "$numerka")

sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
for p in xvfb libx11-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        { "${sudo[@]}" apt-get update -qq; "${sudo[@]}" apt-get install -y -qq "$p"; }
done
cmake -S "$here" -B "$root/build-startup" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-startup" -j"$(nproc)" >/dev/null

work=$(mktemp -d)
Xvfb_pid=
cleanup() { [ -n "$Xvfb_pid" ] && kill "$Xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
Xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb
# A runtime folder of its own: a Numerka that the user runs elsewhere would
# otherwise take every start here as a second start.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Numerka runs from its own folder with the tips window switched off, so that
# the main window is the first window mapped.
cp "$numerka" "$work/numerka"
printf '[WindowSetting]\nShowTips=0\n' > "$work/numerka.ini"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
: > "$work/floor.txt"; : > "$work/numerka.txt"
for i in $(seq "$runs"); do
    "$root/build-startup/mapwait" Floor "$root/build-startup/floor" >> "$work/floor.txt"
    (cd "$work" && "$root/build-startup/mapwait" Numerka ./numerka) >> "$work/numerka.txt"
done
ft=$(cut -d' ' -f1 "$work/floor.txt" | median); fm=$(cut -d' ' -f2 "$work/floor.txt" | median)
nt=$(cut -d' ' -f1 "$work/numerka.txt" | median); nm=$(cut -d' ' -f2 "$work/numerka.txt" | median)
fc=$(cut -d' ' -f4 "$work/floor.txt" | median); nc=$(cut -d' ' -f4 "$work/numerka.txt" | median)
printf 'floor:   %s ms to map, %s kB resident, %s ms processor (median of %s)\n' "$ft" "$fm" "$fc" "$runs"
printf 'numerka: %s ms to map, %s kB resident, %s ms processor (median of %s)\n' "$nt" "$nm" "$nc" "$runs"
awk -v n="$nt" -v f="$ft" -v nm="$nm" -v fm="$fm" -v nc="$nc" -v fc="$fc" \
    'BEGIN { printf "ratio:   %.2fx the floor'"'"'s time, %+d kB against its memory, %.2fx its processor time\n",
             n / f, nm - fm, nc / fc }'
echo "load:   $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes)"
