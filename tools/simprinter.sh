#!/bin/sh
# The package on a simulated printer, in a Wine prefix of its own
# (docs/driver-install.md says what is installed):
#
#   tools/simprinter.sh install              the driver "IKW Sim" with its printer "IKW Sim Printer"
#   tools/simprinter.sh state <state>...     what the printer reports, read by read (the last one stays)
#   tools/simprinter.sh run '<command line>'      runs a program of build/x64/bin with exactly that
#   tools/simprinter.sh desktop '<command line>'  command line; desktop: in a virtual desktop with a
#                                                 taskbar and notification area
#   tools/simprinter.sh remove               removes the printer, the driver and their files
#
# A command line is passed to Windows exactly as written (through a .bat file
# run by "wine64 cmd /c"): put it in single quotes, with double quotes inside
# where Windows needs them. A program's output is shown as it comes. Windows
# open on $DISPLAY; without one, on a display of xvfb-run that nobody sees
# (IKW_NO_SCREEN=1 tells the programs so), shared by the commands that run on
# the prefix at the same time; a command that needs a new one first waits for
# the prefix's Wine server to end (at most $IKW_SIM_SERVER_WAIT s, default
# 120), since a server still tied to another display makes no windows.
#
# Environment: IKW_BUILD (the build folder, default build), IKW_SIM_PREFIX
# (the prefix, default <build>/sim-prefix; one that exists is used as it is),
# IKW_SIM_NAME (letters and digits, default Sim: driver "IKW <name>", printer
# "IKW <name> Printer"), IKW_QBSIM_SCENARIO (the simulated printer's scenario
# file, a Windows path; default C:\ikwsim\qbapi.txt).
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${IKW_BUILD:-$root/build}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "no build folder: run make simprinter (or make build) first"; exit 1; }
bin="$build/x64/bin"
name=${IKW_SIM_NAME:-Sim}
command=$1
[ $# -gt 0 ] && shift

usage() {
  sed -n '/^set -e$/q;2,$s/^# \{0,1\}//p' "$0"
  exit 2
}
case "$command" in
  install|remove) [ $# -eq 0 ] || usage ;;
  state) [ $# -gt 0 ] || usage ;;
  run|desktop) [ $# -eq 1 ] || usage ;;
  *) usage ;;
esac
[ -f "$bin/simprinter.exe" ] || { echo "no $bin/simprinter.exe: run make simprinter (or make build) first"; exit 1; }

wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=${IKW_SIM_PREFIX:-$build/sim-prefix}
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

# The display that a command of this script made for the prefix, while that
# command runs: its name, and the file that authorises its clients.
display_file="$WINEPREFIX.display"

# Whether an X display (":99") is up: its server's lock names a live process.
display_up() {
  number=${1#:}
  number=${number%%.*}
  [ -f "/tmp/.X$number-lock" ] && kill -0 "$(tr -d ' ' <"/tmp/.X$number-lock")" 2>/dev/null
}

# Waits (bounded) until the prefix's Wine server has ended: a server that
# still serves another display, or none, makes no windows on a new one.
wait_for_server() {
  timeout "${IKW_SIM_SERVER_WAIT:-120}" "$wineserver" -w ||
    echo "(the Wine server of $WINEPREFIX still runs: programs of another command are still running)"
}

# Windows need an X display.
if { [ "$command" = run ] || [ "$command" = desktop ]; } && [ -z "$DISPLAY" ] && [ -z "$IKW_SIM_XVFB" ]; then
  IKW_NO_SCREEN=1
  export IKW_NO_SCREEN
  shared=$(sed -n 1p "$display_file" 2>/dev/null || true)
  if [ -n "$shared" ] && display_up "$shared"; then
    echo "(no DISPLAY: on the display $shared of another command, the windows are not visible)"
    DISPLAY=$shared
    XAUTHORITY=$(sed -n 2p "$display_file")
    export DISPLAY XAUTHORITY
  else
    echo "(no DISPLAY: running under xvfb-run, the windows are not visible)"
    wait_for_server
    IKW_SIM_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$command" "$@"
  fi
fi

# Wine's background processes keep a pipe open as long as they run: into a
# pipe or file, a program's output goes through a file that is shown as it
# grows, until the program ends.
wine() {
  if [ -t 1 ]; then
    "$wine64" "$@" </dev/null
    return
  fi
  log=$(mktemp)
  "$wine64" "$@" >"$log" 2>&1 </dev/null &
  program=$!
  tail -n +1 -s 0.2 -f --pid=$program "$log" &
  shown=$!
  wait $program && rc=0 || rc=$?
  wait $shown || true
  rm -f "$log"
  return $rc
}

# A prefix named by IKW_SIM_PREFIX that exists already is used as it is.
if [ -z "$IKW_SIM_PREFIX" ] || [ ! -d "$IKW_SIM_PREFIX" ]; then
  "$here/tool-prefix.sh" "$WINEPREFIX"
fi

# A Windows path of a Linux one.
windows_path() {
  printf 'Z:%s' "$1" | tr / '\\'
}

# The display this command made serves the prefix until the command ends;
# the prefix's server ends with it, before the display does.
batch=
cleanup() {
  [ -z "$batch" ] || rm -f "$batch"
  if [ -n "$IKW_SIM_XVFB" ]; then
    rm -f "$display_file"
    wait_for_server
  fi
}
trap cleanup EXIT
[ -z "$IKW_SIM_XVFB" ] || printf '%s\n%s\n' "$DISPLAY" "$XAUTHORITY" >"$display_file"

case "$command" in
  install|remove)
    wine "$bin/simprinter.exe" "$command" "$name"
    ;;
  state)
    wine "$bin/simprinter.exe" state "$name" "$@"
    ;;
  run|desktop)
    # The command line goes into a batch file as it is; programs are found
    # in the build's bin folder, which is the current folder.
    batch=$(mktemp -p "$WINEPREFIX/drive_c" ikwrun-XXXXXX.bat)
    printf '@echo off\r\ncd /d "%s"\r\n%s\r\nexit %%errorlevel%%\r\n' "$(windows_path "$bin")" "$1" >"$batch"
    file="C:\\$(basename "$batch")"
    if [ "$command" = desktop ]; then
      wine explorer /desktop=IkwSim,1024x768 cmd /c "$file" && rc=0 || rc=$?
    else
      wine cmd /c "$file" && rc=0 || rc=$?
    fi
    exit $rc
    ;;
esac
