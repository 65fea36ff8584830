#!/bin/sh
# What an idle status window costs its host process: the status window of
# the simulated printer (idle, its levels unchanged, polled every 2 s: the
# simulated driver's LocalMonitoringTimer) in a Wine virtual desktop, left
# alone, and the process's processor time (user + system) per minute over a
# measured stretch. A plain poller making the same reads through the exports
# at the same period, without a window, gives what the simulated printer's
# own reads cost; the window's own cost is the difference.
#
#   tools/idle-bench.sh [build folder] [runs] [seconds]
#
# Defaults: build, 3 runs of each (the median counts), 60 s measured after
# 5 s of settling. Prints each run's line (IdleBench.exe, sim/idlebench/)
# and the medians: cpu seconds per minute and in percent of one core, and
# per minute how often the ink meters painted, texts were set, the pictures'
# timer ticked and a status arrived. Uses a prefix of its own
# (<build>/idlebench-prefix) with the simulated driver of tools/simprinter.sh.
set -e
if [ -z "$DISPLAY" ] && [ -z "$IKW_BENCH_XVFB" ]; then
  IKW_BENCH_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
seconds=${3:-60}
settle=5
[ -f "$build/x64/bin/IdleBench.exe" ] || { echo "no $build/x64/bin/IdleBench.exe: build first"; exit 1; }

IKW_BUILD=$build
IKW_SIM_PREFIX=$build/idlebench-prefix
export IKW_BUILD IKW_SIM_PREFIX
if [ ! -d "$IKW_SIM_PREFIX" ]; then
  "$here/tool-prefix.sh" "$IKW_SIM_PREFIX"
fi
sim="$here/simprinter.sh"
"$sim" install >/dev/null
"$sim" state idle >/dev/null

lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  for mode in poller window; do
    line=$("$sim" desktop "IdleBench.exe $mode \"IKW Sim Printer\" SIMPRN $settle $seconds" | grep '^idle-bench ' || true)
    [ -n "$line" ] || { echo "run $i ($mode): no result"; exit 1; }
    echo "$line"
    echo "$line" >>"$lines"
  done
done

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The median of a field (name=value after "per-minute:") of one mode's lines.
field() {
  grep "^idle-bench $1 " "$lines" | sed 's/.*per-minute://' | tr ' ' '\n' | sed -n "s/^$2=//p" | median
}
window=$(field window cpu)
poller=$(field poller cpu)
echo
echo "medians of $runs runs, per minute of an idle status window ($seconds s measured):"
awk -v w="$window" -v p="$poller" 'BEGIN {
  printf "  host process with the window:   %.4f s cpu (%.3f %% of a core)\n", w, w / 60 * 100
  printf "  plain poller, the same reads:   %.4f s cpu (%.3f %% of a core)\n", p, p / 60 * 100
  printf "  the window without the reads:   %.4f s cpu (%.3f %% of a core)\n", w - p, (w - p) / 60 * 100
}'
echo "  ink-meter WM_PAINT $(field window meter-paints), WM_SETTEXT $(field window texts)," \
  "picture timer ticks $(field window picture-ticks), status results $(field window polls)"
