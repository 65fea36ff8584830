# Sourced by the tests of tools/simprinter.sh: the script's environment for a
# test of its own, and the test's checks.
# sim_test_setup <source folder> <build's x64 folder> <prefix> <name>: the
# build, the Wine prefix, the driver's name and a scenario of the test's own
# (other tests' stand-ins read theirs or none); $sim is the script.
sim_test_setup() {
  root=$1
  x64=$(cd "$2" && pwd)
  IKW_BUILD=$(dirname "$x64")
  IKW_SIM_PREFIX=$3
  IKW_SIM_NAME=$4
  IKW_QBSIM_SCENARIO="C:\\ikwsim\\$4\\qbapi.txt"
  export IKW_BUILD IKW_SIM_PREFIX IKW_SIM_NAME IKW_QBSIM_SCENARIO
  sim="$root/tools/simprinter.sh"
}

# Ends the test as failed, removing what it installed.
fail() {
  echo "FAILED: $1"
  "$sim" remove >/dev/null 2>&1
  exit 1
}

# expect <line> <output>: the output holds the line, whole.
expect() {
  printf '%s\n' "$2" | tr -d '\r' | grep -qxF -- "$1" || fail "no line \"$1\" in: $2"
}
