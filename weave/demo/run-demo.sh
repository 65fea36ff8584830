#!/bin/sh
# Runs the weave demo under Wine: one PNG per lvres mode in out/demo/.
# $1: the build folder.
set -e
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$root/out/demo"
"$build/x64/wine-run.sh" "$build/x64/bin/LvDemo.exe" "Z:$root/out/demo"
