#!/bin/sh
# Creates the Wine prefix of a tool (the demo's, the simulated printer's)
# once: Wine's own fonts where this Wine finds them (dialog font, title-bar
# glyphs), and no crash dialog that waits for a person.
# $1: the prefix folder; the caller exports WINEDEBUG and WINEDLLOVERRIDES.
set -e
WINEPREFIX="$1"
export WINEPREFIX
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ ! -f "$WINEPREFIX/.ikw-ready" ]; then
  echo "creating the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wine64" wineboot -i >/dev/null 2>&1 </dev/null
  "$wineserver" -w
  touch "$WINEPREFIX/.ikw-ready"
fi
if [ ! -f "$WINEPREFIX/.ikw-fonts" ]; then
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
    cp -n /usr/share/wine/fonts/* "$fonts/"
  fi
  "$wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
  "$wineserver" -w
  touch "$WINEPREFIX/.ikw-fonts"
fi
