#!/bin/sh
# The package's main job on the simulated equipment, under Wine.
# $1: the build folder.
set -e
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
"$here/wine-prefix.sh" "$build/x64/wine-run.sh"

echo "== Weave engine: a sample page through lvcore.dll with each lvres mode =="
"$here/../weave/demo/run-demo.sh" "$build"
echo
echo "A driver polling a simulated printer through ikwmon is not built yet."
