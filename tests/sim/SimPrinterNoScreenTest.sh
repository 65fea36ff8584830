#!/bin/sh
# tools/simprinter.sh on a machine without a screen, as the README has a
# developer use it: install, then the README's session (a state, the
# example caller with 4 polls and its window closed after 5 s) several times
# in a row, each run's status window shown (the example names each window it
# sees), its output shown as it comes; then the first command without a
# time, which ends by itself. In a prefix of its own: without a screen the
# script makes displays of its own, which must never meet the tests' prefix.
# $1: the source folder, $2: the build's x64 folder.
. "$(dirname "$0")/SimPrinterTestKit.sh"
sim_test_setup "$1" "$2" "$(cd "$2" && pwd)/sim-noscreen-prefix" NoScreen
unset DISPLAY IKW_SIM_XVFB IKW_NO_SCREEN
printer="IKW NoScreen Printer"
# The prefix is made once and kept; the script makes it when missing.
[ -f "$IKW_SIM_PREFIX/.ikw-ready" ] || rm -rf "$IKW_SIM_PREFIX"
timed=$(mktemp)
trap 'rm -f "$timed"' EXIT

# The seconds since the start at which a line (the whole line) came.
came_at() {
  tr -d '\r' <"$timed" | sed -n "s/^\([0-9]*\) $1\$/\1/p" | head -n 1
}
# The script's command, each output line stamped with the seconds since the
# start at which it came through the pipe; bounded.
run_timed() {
  start=$(date +%s)
  timeout 300 "$sim" run "$1" 2>&1 | while IFS= read -r line; do
    echo "$(($(date +%s) - start)) $line"
  done >"$timed"
  sed 's/^[0-9]* //' "$timed"
}

out=$("$sim" install 2>&1) || fail "install: $out"
expect "printer \"$printer\" on FILE:, model ID SIMPRN" "$out"
for round in 1 2; do
  out=$("$sim" state idle printing paper-out ink-low idle 2>&1) || fail "state: $out"
  out=$(run_timed "ExampleCaller.exe \"$printer\" SIMPRN 4 5")
  printf 'round %s:\n%s\n' "$round" "$out"
  expect '(no DISPLAY: running under xvfb-run, the windows are not visible)' "$out"
  expect '   4       1    20       9         1     yes    yes' "$out"
  expect "  shown: \"Printer Status : $printer\" (class \"#32770\")" "$out"
  expect '  closed by WM_CLOSE after 5 s' "$out"
  expect 'PrStartView -> 0' "$out"
  # The first line came while the program still ran: the window alone stays 5 s.
  first=$(came_at "printer \"$printer\": driver \"IKW NoScreen\", port FILE:, model SIMPRN")
  last=$(came_at 'PrStartView -> 0')
  [ -n "$first" ] && [ -n "$last" ] && [ $((last - first)) -ge 4 ] ||
    fail "round $round: the output came all at once at the end (first line at ${first}s, last at ${last}s)"
done
# The README's first command gives no time: where nobody sees the window, it
# closes by itself.
out=$(run_timed "ExampleCaller.exe \"$printer\" SIMPRN 1") || fail "run without a time: $out"
printf '%s\n' "$out"
expect 'PrStartView: the status window opens, and closes 10 s later' "$out"
expect '  closed by WM_CLOSE after 10 s' "$out"
expect 'PrStartView -> 0' "$out"
out=$("$sim" remove 2>&1) || fail "remove: $out"
expect "removed the printer \"$printer\" and the driver \"IKW NoScreen\"" "$out"
echo "passed"
