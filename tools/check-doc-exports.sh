#!/bin/sh
# Compares the exports listed in a reference with a library's .def file: the
# names in the first column of the table under the heading "## Every export"
# must be exactly the names after EXPORTS.
# $1: the reference (docs/exports.md), $2: the .def file.
set -e
doc="$1"; def="$2"
listed=$(mktemp); exported=$(mktemp)
trap 'rm -f "$listed" "$exported"' EXIT

awk '
  /^## / { on = ($0 == "## Every export"); next }
  on && /^\| *`[A-Za-z0-9_]+`/ { s = $0; sub(/^\| *`/, "", s); sub(/`.*/, "", s); print s }
' "$doc" | sort > "$listed"

awk '
  { sub(/;.*/, "") }
  /^[ \t]*$/ { next }
  /^[ \t]*EXPORTS/ { on = 1; next }
  /^[ \t]*(LIBRARY|NAME|DESCRIPTION)/ { next }
  on { name = $1; sub(/=.*/, "", name); print name }
' "$def" | sort > "$exported"

if [ ! -s "$listed" ]; then
  echo "no table of exports under \"## Every export\" in $doc"; exit 1
fi
fail=0
dupes=$(uniq -d "$listed")
[ -z "$dupes" ] || { echo "listed twice in $(basename "$doc"): $dupes"; fail=1; }
for name in $(comm -13 "$listed" "$exported"); do echo "not in $(basename "$doc"): $name"; fail=1; done
for name in $(comm -23 "$listed" "$exported" | uniq); do echo "not exported ($(basename "$def")): $name"; fail=1; done
[ $fail -eq 0 ] && echo "$(basename "$doc") lists the $(wc -l < "$exported") exports of $(basename "$def")"
exit $fail
