#!/usr/bin/env python3
"""Checks that the product's folders are floors: a source file includes
headers of its own folder and of the folders below it, never of one above.
Each folder's allowed folders are listed below (README.md, "Source folders",
says the same in words). An include is looked up in the includer's folder
first, then in the folders it may use; one found only elsewhere in the tree
is reported. Headers that are in none of the tree's folders (system,
standard, generated) are not the tree's business.
$1: the source tree (default: the folder above this script)."""
import os
import re
import sys

# Folder: the folders its files may include from, besides their own.
FLOORS = {
    'support': [],
    'monitor/core': ['support'],
    'monitor/framework/controls': ['support'],
    'monitor/framework': ['support', 'monitor/core', 'monitor/framework/controls'],
    'monitor/ink': ['support', 'monitor/core', 'monitor/framework', 'monitor/framework/controls'],
    'monitor/ui': ['support', 'monitor/core', 'monitor/framework', 'monitor/framework/controls', 'monitor/ink'],
    'monitor/exports': ['support', 'monitor/core', 'monitor/framework', 'monitor/framework/controls', 'monitor/ink',
                        'monitor/ui'],
    'weave': [],
    'modeldata': [],
}
# Single headers a folder may take from another: the tray program knows the
# maintenance library's function types, and nothing else of the monitor.
FLOORS['tray'] = ['support']
SINGLE_HEADERS = {'tray': {'monitor/core/UtilityFunctions.h'}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    root = os.path.abspath(root)
    where = {}  # file name -> folders (relative) that hold a file of that name
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith('.') and d not in ('build', 'out')]
        rel = os.path.relpath(folder, root).replace(os.sep, '/')
        for name in files:
            where.setdefault(name, set()).add(rel)
    faults = []
    checked = 0
    for floor, below in FLOORS.items():
        path = os.path.join(root, floor)
        if not os.path.isdir(path):
            faults.append(f'{floor}: no such folder')
            continue
        allowed = [floor] + below
        for name in sorted(os.listdir(path)):
            if not name.endswith(('.h', '.cpp', '.c')):
                continue
            checked += 1
            with open(os.path.join(path, name), encoding='utf-8', errors='replace') as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    base = os.path.basename(header)
                    holders = where.get(base, set())
                    if not holders:
                        continue
                    if any(folder in holders for folder in allowed):
                        continue
                    if any(f'{h}/{base}' in SINGLE_HEADERS.get(floor, ()) for h in holders):
                        continue
                    faults.append(f'{floor}/{name}:{number}: includes {header} of {", ".join(sorted(holders))}')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) reach a folder above or beside their own')
        return 1
    print(f'{checked} files of {len(FLOORS)} folders include only their own folder and those below it')
    return 0


if __name__ == '__main__':
    sys.exit(main())
