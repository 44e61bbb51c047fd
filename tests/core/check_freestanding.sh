#!/bin/sh
# Keeps the core freestanding, so that the DOS build can link the same
# objects: the only symbols it may leave undefined are the platform services
# (and the memory helpers a compiler may call, and the stack protector's
# handler, which a hardened host build calls and the DOS build, compiled
# without the protector, does not), and nothing may need a constructor at
# start-up. Usage: check_freestanding.sh libkr_core.a
set -eu
library=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One relocatable object of the whole library: what it still needs is what
# the core needs from outside.
ld -r --whole-archive "$library" -o "$work/core.o"
undefined=$(nm -u -C "$work/core.o" | awk '{ $1 = ""; print substr($0, 2) }' |
  grep -v -E '^(platform::|backend::)' |
  grep -v -x -E 'memcpy|memset|memmove|_GLOBAL_OFFSET_TABLE_|__stack_chk_fail' | sort -u || true)
status=0
if [ -n "$undefined" ]; then
  echo "the core calls outside the platform interface:"
  echo "$undefined"
  status=1
fi
constructors=$(objdump -h "$work/core.o" | grep -E '\.(init_array|ctors)' || true)
if [ -n "$constructors" ]; then
  echo "the core needs start-up constructors:"
  echo "$constructors"
  status=1
fi
[ $status -eq 0 ] && echo "core is freestanding: 1 passed, 0 failed"
exit $status
