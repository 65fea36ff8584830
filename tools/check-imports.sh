#!/bin/sh
# Checks a program's tables: it exports nothing, and it imports from exactly
# the libraries that the list names (one per line, letter case ignored, '#'
# starts a comment).
# $1: the program, $2: the list.
set -e
program="$1"; list="$2"
objdump=x86_64-w64-mingw32-objdump
dump=$(mktemp); expected=$(mktemp); actual=$(mktemp)
trap 'rm -f "$dump" "$expected" "$actual"' EXIT

$objdump -p "$program" > "$dump"
fail=0
if grep -q "^The Export Tables" "$dump"; then
  echo "unexpected export table in $program"; fail=1
fi
sed -n 's/^[[:space:]]*DLL Name: *//p' "$dump" | tr -d '\r' | tr 'a-z' 'A-Z' | sort -u > "$actual"
sed 's/#.*//' "$list" | tr -d ' \t\r' | grep -v '^$' | tr 'a-z' 'A-Z' | sort -u > "$expected"
if ! cmp -s "$expected" "$actual"; then
  echo "imports of $(basename "$program") differ from $(basename "$list") (< listed, > imported):"
  diff "$expected" "$actual" | grep '^[<>]' || true
  fail=1
fi
[ $fail -eq 0 ] && echo "$(basename "$program") exports nothing and imports only $(tr '\n' ' ' < "$expected")"
exit $fail
