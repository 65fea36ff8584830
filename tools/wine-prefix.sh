#!/bin/sh
# Creates the build's Wine prefix once, before any test program runs in it.
# $1: the build's wine-run.sh (it names the prefix).
set -e
run="$1"
prefix=$(sed -n 's/^WINEPREFIX="\(.*\)"$/\1/p' "$run")
if [ ! -f "$prefix/.ikw-ready" ]; then
  mkdir -p "$prefix"
  "$run" wineboot -i >/dev/null
  # Wait until the server has written the new registry, then mark the prefix.
  WINEPREFIX="$prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -w
  touch "$prefix/.ikw-ready"
fi
