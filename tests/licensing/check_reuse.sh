#!/usr/bin/env bash
# Every file of the source tree declares its copyright and licence, as the
# REUSE rules ask (.reuse/dep5 and the texts in LICENSES/): `reuse lint` over
# the tree. reuse leaves out what git ignores, the build folders inside the
# tree among them; outside a git checkout it cannot tell them from sources.
#   check_reuse.sh SOURCE_ROOT
set -euo pipefail
root=${1:?usage: check_reuse.sh SOURCE_ROOT}
command -v reuse >/dev/null ||
    { echo "reuse is not installed (scripts/deps.sh test installs it)"; exit 1; }
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "skipped: $root is not a git checkout, so its build folders would count as sources"
    exit 77
fi
cd "$root"
reuse lint
