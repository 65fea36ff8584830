#!/bin/sh
# The package's main job on the simulated equipment, under Wine.
# $1: the build folder.
set -e
# The tray program's part needs a display to hold its virtual desktop.
if [ -z "$DISPLAY" ] && [ -z "$IKW_DEMO_XVFB" ]; then
  IKW_DEMO_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# A prefix of its own, so the demo's driver and printer never meet the tests'.
WINEPREFIX="$(cd "$build" && pwd)/demo-prefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
"$here/tool-prefix.sh" "$WINEPREFIX"
# Wine's background processes get a file, not this terminal, as their output.
run() {
  log=$(mktemp)
  "$wine64" "$@" >"$log" 2>&1 </dev/null && rc=0 || rc=$?
  cat "$log"; rm -f "$log"
  return $rc
}

echo "== A driver polls a simulated printer through ikwmon64.dll =="
run "$build/x64/bin/PollDemo.exe"
echo
echo "== Weave engine: a sample page through lvcore.dll with each lvres mode =="
root=$(cd "$here/.." && pwd)
mkdir -p "$root/out/demo"
# From the tree's root with a relative folder: the program writes and prints
# the user's own paths (Wine starts it in this folder).
build=$(cd "$build" && pwd)
(cd "$root" && run "$build/x64/bin/LvDemo.exe" out/demo)
echo
echo "== The tray program: one notification-area icon per printer and its menu, in a virtual desktop =="
bin="Z:$(cd "$build/x64/bin" && pwd)"
run explorer /desktop=IkwTrayDemo,1024x768 "$bin/TrayDemo.exe" "Z:$root/out/demo"
[ -f "$root/out/demo/tray-icons.png" ] || { echo "no screenshot of the tray icons"; exit 1; }
[ -f "$root/out/demo/tray-menu.png" ] || { echo "no screenshot of the tray menu"; exit 1; }
echo
echo "== What a user sees of one printer: tray icon, status window, ink information (virtual desktop) =="
rm -f "$root/out/demo"/system-*.png
run explorer /desktop=IkwSystemDemo,1024x768 "$bin/SystemDemo.exe" "Z:$root/out/demo" out/demo
# The desktop's exit code is not the program's: each step leaves its picture.
for step in tray-icon status-idle status-printing status-paper-out status-ink-low status-idle-again ink-information; do
  [ -f "$root/out/demo/system-$step.png" ] || { echo "no screenshot of the step system-$step"; status=1; }
done
"$wineserver" -k 2>/dev/null || true
exit ${status:-0}
