#!/usr/bin/env bash
# The DLL exports exactly winampVisGetHeader and imports only Windows system DLLs.
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^[ \t]*\[/{print $NF; next} on{on=0}' <<<"$dump")
if [ "$exports" != "winampVisGetHeader" ]; then
  echo "unexpected exports: $exports"; exit 1
fi
imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | sort -u)
system='^(kernel32|user32|gdi32|msvcrt|advapi32|ole32|oleaut32|shell32|ntdll|version|uuid)\.dll$'
bad=$(grep -vE "$system" <<<"$imports" || true)
if [ -n "$bad" ]; then
  echo "imports beyond the Windows system DLLs: $bad"; exit 1
fi
if grep -qiE 'ddraw' <<<"$imports"; then
  echo "DDraw.dll must be loaded at run time, not imported"; exit 1
fi
echo "exports: $exports; imports: $(tr '\n' ' ' <<<"$imports")"
