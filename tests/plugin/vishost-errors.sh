#!/usr/bin/env bash
# vishost's own failures are one clear line and a non-zero exit.
set -uo pipefail
wine_run=$1 player=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$player"
fail=0
expect() { # expect CODE PATTERN ARGS...
  local code=$1 pattern=$2; shift 2
  local err rc
  "$wine_run" vishost.exe "$@" >/dev/null 2>"$work/stderr"
  rc=$?
  err=$(tr -d '\r' <"$work/stderr")
  if [ "$rc" != "$code" ] || ! grep -qE "$pattern" <<<"$err"; then
    echo "vishost $*: exit $rc, stderr: $err (wanted $code, /$pattern/)"; fail=1
  fi
}
expect 3 'cannot load .*nothing.dll' 'Plugins\nothing.dll'
cp vishost.exe "$work/not-a-plugin.dll"
expect 3 'has no winampVisGetHeader' "$work/not-a-plugin.dll"
printf 'RIFF\0\0\0\0WAVEfmt ' > "$work/bad.wav"
expect 4 'bad.wav' --wav "$work/bad.wav" 'Plugins\vis_glowmote.dll'
expect 2 'unknown argument' --frobnicate 'Plugins\vis_glowmote.dll'
exit $fail
