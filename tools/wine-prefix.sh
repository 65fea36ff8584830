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
# Windows of the tests, also in prefixes made before this step. Xvfb runs no
# window manager: windows are not handed to one (Wine draws frames and title
# bars itself, and hiding a window does not wait for a manager's answer that
# never comes). Wine's own fonts (dialog font, title-bar glyphs) are put where
# this Wine finds them: the prefix's font folder.
if [ ! -f "$prefix/.ikw-windows" ]; then
  fonts="$prefix/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
    cp -n /usr/share/wine/fonts/* "$fonts/"
  fi
  "$run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  WINEPREFIX="$prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -w
  touch "$prefix/.ikw-windows"
fi
