#!/bin/sh
# Fails when a library has thread-local variables of its own. The toolchain
# emulates thread_local through the thread run-time: its first use takes a
# thread-local-storage slot and handles that are never given back, so a host
# that loads and frees the library runs out of them. Only the C++ run-time's
# own variables (exception state, call_once) may be there.
# $1: nm of the toolchain, $2: the library.
set -e
nm="$1"; library="$2"
symbols=$("$nm" "$library")
if [ -z "$symbols" ]; then
  echo "$(basename "$library") has no symbol table: thread-local variables cannot be checked"; exit 1
fi
own=$(printf '%s\n' "$symbols" | sed -n 's/.*__emutls_v\.//p' | sort -u |
  grep -v -x -e '_ZZN12_GLOBAL__N_110get_globalEvE6global' -e '_ZSt11__once_call' -e '_ZSt15__once_callable' ||
  true)
if [ -n "$own" ]; then
  echo "$(basename "$library") has thread-local variables (use CThreadSlot, support/ThreadSlot.h):"
  printf '%s\n' "$own" | sed 's/^/  /'
  exit 1
fi
