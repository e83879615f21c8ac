#!/usr/bin/env bash
# Builds Numerka and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMERKA_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/app/numerka
