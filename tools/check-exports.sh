#!/bin/sh
# Compares a DLL's export table with its .def file: every name (and ordinal,
# where the .def gives one) is exported undecorated, and nothing else is.
# $1: the DLL, $2: the .def file.
set -e
dll="$1"; def="$2"
objdump=x86_64-w64-mingw32-objdump
expected=$(mktemp); actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT
# .def lines after EXPORTS: "name[=internal] [@ordinal] [NONAME] [DATA]"
awk '
  /^[ \t]*;/ || /^[ \t]*$/ { next }
  /^[ \t]*EXPORTS/ { on = 1; next }
  /^[ \t]*(LIBRARY|NAME|DESCRIPTION)/ { next }
  on {
    name = $1; sub(/=.*/, "", name); ord = "-"
    for (i = 2; i <= NF; i++) if ($i ~ /^@[0-9]+$/) ord = substr($i, 2)
    print name, ord
  }' "$def" | sort > "$expected"
# objdump rows of the name table: "[ n] +base[ ord] hint name"
$objdump -p "$dll" | awk '
  /\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^[ \t]*$/ { on = 0 }
  on {
    line = $0
    sub(/.*\+base\[ */, "", line); ord = line; sub(/\].*/, "", ord)
    n = split($0, f, /[ \t]+/); print f[n], ord
  }' | sort > "$actual"
if [ ! -s "$actual" ]; then
  echo "no export table in $dll"; exit 1
fi
# Compare names always, ordinals where the .def fixes them.
fail=0
while read -r name ord; do
  got=$(awk -v n="$name" '$1 == n { print $2 }' "$actual")
  if [ -z "$got" ]; then echo "missing export: $name"; fail=1
  elif [ "$ord" != "-" ] && [ "$ord" != "$got" ]; then echo "export $name has ordinal $got, expected $ord"; fail=1
  fi
done < "$expected"
while read -r name ord; do
  grep -q "^$name " "$expected" || { echo "unexpected export: $name"; fail=1; }
done < "$actual"
[ $fail -eq 0 ] && echo "exports of $(basename "$dll") match $(basename "$def") ($(wc -l < "$expected") names)"
exit $fail
