#!/usr/bin/env bash
# Every program given is marked large-address-aware: a 32-bit process then gets 4 GiB of address
# space on 64-bit Windows, not 2.
set -euo pipefail
fail=0
for exe in "$@"; do
  dump=$(i686-w64-mingw32-objdump -p "$exe")
  if grep -q 'large address aware' <<<"$dump"; then
    echo "${exe##*/}: large address aware"
  else
    echo "FAIL: ${exe##*/} is not marked large-address-aware"
    fail=1
  fi
done
exit $fail
