#!/bin/sh
# Compares the exports listed in a reference with a library's .def file: the
# names in the first column of the table under the heading "## Every export"
# must be exactly the names after EXPORTS. With a public header, each export
# must also be declared there with a PFN_ type, and the header must stand
# alone: it includes <windows.h> only and names no other header.
# With the ink side's header of the records the exports take, its guarded
# block must be word for word the public header's.
# $1: the reference (docs/exports.md), $2: the .def file, $3 (optional): the
# public header (monitor/exports/MonitorExports.h), $4 (optional): the ink
# side's records (monitor/ink/ExportRecords.h).
set -e
doc="$1"; def="$2"; header="$3"; records="$4"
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
if [ -n "$header" ]; then
  h=$(basename "$header")
  for name in $(cat "$exported"); do
    grep -q "WINAPI $name(" "$header" || { echo "not declared in $h: $name"; fail=1; }
    grep -q "WINAPI\* PFN_$name)(" "$header" || { echo "no PFN_$name in $h"; fail=1; }
  done
  others=$(grep -n '#include' "$header" | grep -v '#include <windows.h>$' || true)
  [ -z "$others" ] || { echo "$h includes more than <windows.h>: $others"; fail=1; }
  named=$(grep -o '[A-Za-z0-9_]*\.h\b' "$header" | grep -vx 'windows\.h' | sort -u || true)
  [ -z "$named" ] || { echo "$h names headers a caller does not have: $(echo $named)"; fail=1; }
fi
if [ -n "$records" ]; then
  block() { sed -n '/^#ifndef IKW_EXPORT_RECORDS$/,/^#endif \/\/ IKW_EXPORT_RECORDS$/p' "$1"; }
  if [ -z "$(block "$records")" ] || [ "$(block "$records")" != "$(block "$header")" ]; then
    echo "the records of $(basename "$records") differ from those of $(basename "$header")"; fail=1
  fi
fi
[ $fail -eq 0 ] && echo "$(basename "$doc") lists the $(wc -l < "$exported") exports of $(basename "$def")${header:+, each declared in $(basename "$header")}"
exit $fail
