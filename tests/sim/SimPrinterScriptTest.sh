#!/bin/sh
# tools/simprinter.sh as docs/driver-install.md has a developer use it, here
# in the tests' prefix under a driver name of its own: install, a printer
# state, the example caller with a command line that needs its quotes, remove.
# $1: the source folder, $2: the build's x64 folder.
. "$(dirname "$0")/SimPrinterTestKit.sh"
sim_test_setup "$1" "$2" "$(cd "$2" && pwd)/wineprefix" ScriptTest

out=$("$sim" install 2>&1) || fail "install: $out"
expect 'printer "IKW ScriptTest Printer" on FILE:, model ID SIMPRN' "$out"
out=$("$sim" state paper-out idle 2>&1) || fail "state: $out"
# The printer name holds blanks and the model ID stands in quotes: both
# arrive as written. One poll, the window closed a second after it opened.
out=$("$sim" run 'ExampleCaller.exe "IKW ScriptTest Printer" "SIMPRN" 1 1' 2>&1) || fail "run: $out"
printf '%s\n' "$out"
expect 'printer "IKW ScriptTest Printer": driver "IKW ScriptTest", port FILE:, model SIMPRN' "$out"
expect '   1       1     5       3         1     yes    yes' "$out"
expect 'PrStartView -> 0' "$out"
# The example's own failure comes back as the script's.
if out=$("$sim" run 'ExampleCaller.exe "IKW ScriptTest Nothing" SIMPRN' 2>&1); then
  fail "a printer that is not installed was not a failure: $out"
fi
expect 'the printer "IKW ScriptTest Nothing" is not installed' "$out"
out=$("$sim" remove 2>&1) || fail "remove: $out"
expect 'removed the printer "IKW ScriptTest Printer" and the driver "IKW ScriptTest"' "$out"
echo "passed"
