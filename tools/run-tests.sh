#!/bin/sh
# Runs every test: the native sanitizer build, the fuzz targets (weave core,
# monitor readers), the export checks of the 32-bit build (its code cannot run
# here) and the 64-bit build under Wine.
# $1: the build folder, $2: parallel jobs.
set -e
build=${1:-build}; jobs=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
status=0

ctest --test-dir "$build/native" --output-on-failure -j "$jobs" || status=1
# The fuzz targets of the weave core and the monitor's readers, each a short
# run with a fixed seed.
ctest --test-dir "$build/fuzz" --output-on-failure -j "$jobs" || status=1
ctest --test-dir "$build/x86" --output-on-failure -j "$jobs" || status=1

run="$build/x64/wine-run.sh"
"$here/wine-prefix.sh" "$run"
prefix=$(sed -n 's/^WINEPREFIX="\(.*\)"$/\1/p' "$run")
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# One server for the whole run instead of one per test program (one that
# already runs for the prefix serves as well).
WINEPREFIX="$prefix" "$wineserver" -p </dev/null >/dev/null 2>&1 || true
trap 'WINEPREFIX="$prefix" "$wineserver" -k >/dev/null 2>&1 || true' EXIT
# Test programs share one Wine prefix, spooler and driver folder; a program
# that fails is run once more on its own before it counts as failed. One that
# passes only then is named at the end: a flaky test is a fault to find, not
# to hide.
failed_log="$build/x64/Testing/Temporary/LastTestsFailed.log"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build/x64" --output-on-failure -j "$jobs" || {
    first=$(sed -n 's/^[0-9]*://p' "$failed_log" 2>/dev/null | sort)
    xvfb-run -a -s "-screen 0 1280x1024x24" \
      ctest --test-dir "$build/x64" --output-on-failure --rerun-failed || status=1
    still=""
    [ $status -ne 0 ] && still=$(sed -n 's/^[0-9]*://p' "$failed_log" 2>/dev/null | sort)
    rerun_only=$(printf '%s\n' "$first" | grep -vxF -e "$still" -e "" || true)
    if [ -n "$rerun_only" ]; then
      echo
      echo "*** Passed only when run again on their own (flaky, failed in the parallel run):"
      printf '%s\n' "$rerun_only" | sed 's/^/***   /'
    fi
  }
# A skipped case counts as passed for CTest: name each one, so none goes unseen.
skipped=$(cat "$build"/native/Testing/Temporary/LastTest.log "$build"/x64/Testing/Temporary/LastTest.log \
  2>/dev/null | sed -n 's/^\[  SKIPPED \] \([A-Za-z_][A-Za-z0-9_/]*\.[^ ]*\).*/\1/p' | sort -u)
if [ -n "$skipped" ]; then
  echo
  echo "*** Skipped (a skip is a fault to find, not a pass):"
  printf '%s\n' "$skipped" | sed 's/^/***   /'
fi
exit $status
