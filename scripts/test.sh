#!/usr/bin/env bash
# Builds Numerka with its tests and runs every test:
#   1. normal: the normal build's unit, widget (headless) and end-to-end
#      (Xvfb) tests;
#   2. asan: the Qt-free and widget tests again, built with AddressSanitizer
#      and UndefinedBehaviorSanitizer;
#   3. fuzz: a short regression run of each libFuzzer target over its corpus.
#
#   scripts/test.sh [normal] [asan] [fuzz]    (no argument: all three, in order)
set -euo pipefail
cd "$(dirname "$0")/.."
parts=("$@")
[ $# -gt 0 ] || parts=(normal asan fuzz)
for part in "${parts[@]}"; do
    case $part in
    normal | asan | fuzz) ;;
    *) echo "usage: scripts/test.sh [normal] [asan] [fuzz]"; exit 2 ;;
    esac
done
scripts/deps.sh test
jobs=$(nproc)

normal() {
    echo "== Build and tests"
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMERKA_TESTS=ON >/dev/null
    cmake --build build-test -j"$jobs"
    (cd build-test && ctest --output-on-failure -j"$jobs")
}

asan() {
    echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNUMERKA_TESTS=ON -DNUMERKA_SANITIZE=ON \
          -DNUMERKA_E2E=OFF >/dev/null
    cmake --build build-asan -j"$jobs"
    (cd build-asan &&
     ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
     LSAN_OPTIONS=suppressions=$PWD/../tests/lsan.supp:print_suppressions=0 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     ctest --output-on-failure -j"$jobs" -LE e2e)
}

fuzz() {
    echo "== Fuzz targets over their corpus"
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
          -DNUMERKA_GUI=OFF -DNUMERKA_TESTS=OFF -DNUMERKA_FUZZ=ON >/dev/null
    cmake --build build-fuzz -j"$jobs"
    (cd build-fuzz && ctest --output-on-failure -L fuzz)
}

for part in "${parts[@]}"; do
    "$part"
done
