#!/bin/sh
# The weave benchmark: the native optimised build, then the 64-bit Windows
# build under Wine. $1: the build folder, $2: runs per case (the median counts).
set -e
build=${1:-build}; runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
echo "== Weave benchmark, native ($(uname -m), -O2) =="
"$build/bench/bin/LvBench" --runs "$runs"
echo
echo "== Weave benchmark, 64-bit Windows build under Wine =="
run="$build/x64/wine-run.sh"
"$here/wine-prefix.sh" "$run"
"$run" "$build/x64/bin/LvBench.exe" --runs "$runs"
