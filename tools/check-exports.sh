#!/bin/sh
# Compares a DLL's export table with its .def file: every name is exported
# undecorated with the ordinal the .def gives (where it gives one), NONAME
# entries exist by ordinal only, and nothing else is exported.
# $1: the DLL, $2: the .def file.
set -e
dll="$1"; def="$2"
objdump=x86_64-w64-mingw32-objdump
expected=$(mktemp); actual=$(mktemp)
trap 'rm -f "$expected" "$actual"' EXIT

# .def lines after EXPORTS: "name[=internal] [@ordinal] [NONAME] [DATA]"
# -> "name ordinal" ("-" when not fixed); NONAME entries -> "#ordinal ordinal".
awk '
  { sub(/;.*/, "") }
  /^[ \t]*$/ { next }
  /^[ \t]*EXPORTS/ { on = 1; next }
  /^[ \t]*(LIBRARY|NAME|DESCRIPTION)/ { next }
  on {
    name = $1; sub(/=.*/, "", name); ord = "-"; noname = 0
    for (i = 2; i <= NF; i++) {
      if ($i ~ /^@[0-9]+$/) ord = substr($i, 2)
      if ($i == "NONAME") noname = 1
    }
    if (noname) name = "#" ord
    print name, ord
  }' "$def" | sort > "$expected"

# objdump: "Export Address Table -- Ordinal Base B" rows "[ i] +base[ ord] ...",
# then "[Ordinal/Name Pointer] Table" rows "[ ord - B] name".
$objdump -p "$dll" | awk '
  /^Export Address Table -- Ordinal Base/ { base = $NF; sect = 1; next }
  /^\[Ordinal\/Name Pointer\] Table/ { sect = 2; next }
  /^[^ \t]/ { sect = 0 }
  sect == 1 && /\+base\[/ {
    s = $0; sub(/.*\+base\[ */, "", s); sub(/\].*/, "", s); ord[s] = 1
  }
  sect == 2 && /^[ \t]*\[/ {
    s = $0; sub(/^[ \t]*\[ */, "", s); i = s; sub(/\].*/, "", i)
    n = split($0, f, /[ \t]+/); o = i + base
    named[o] = 1; print f[n], o
  }
  END { for (o in ord) if (!(o in named)) print "#" o, o }' | sort > "$actual"

if [ ! -s "$actual" ]; then
  echo "no export table in $dll"; exit 1
fi
fail=0
while read -r name ord; do
  got=$(awk -v n="$name" '$1 == n { print $2 }' "$actual")
  if [ -z "$got" ]; then echo "missing export: $name"; fail=1
  elif [ "$ord" != "-" ] && [ "$ord" != "$got" ]; then echo "export $name has ordinal $got, expected $ord"; fail=1
  fi
done < "$expected"
while read -r name ord; do
  awk -v n="$name" '$1 == n { found = 1 } END { exit !found }' "$expected" || { echo "unexpected export: $name (ordinal $ord)"; fail=1; }
done < "$actual"
[ $fail -eq 0 ] && echo "exports of $(basename "$dll") match $(basename "$def") ($(wc -l < "$expected") entries)"
exit $fail
