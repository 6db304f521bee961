#!/usr/bin/env bash
# render-cross.sh NATIVE RUN RENDER_EXE: a cross build (Windows under Wine, arm64 under qemu-user),
# run through RUN, writes the same frames and trace as the native build for the same options.
# Skips (77) without a native build.
set -uo pipefail
native=${1:+$(realpath "$1")} wine_run=$(realpath "$2") exe=$(realpath "$3")
if [ -z "$native" ] || [ ! -x "$native" ]; then
  echo "no native glowmote-render given (GLOWMOTE_NATIVE_RENDER); skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '0.15\n1.2\n1.6\n2.5\n-4\n0.7\n3\n' > settings.txt
failures=0
compare() {
  local name=$1; shift
  "$native" --quiet --out "native-$name" --trace "native-$name.jsonl" "$@" ||
    { echo "FAIL: native $name exited $?"; failures=$((failures + 1)); return; }
  "$wine_run" "$exe" --quiet --out "win32-$name" --trace "win32-$name.jsonl" "$@" ||
    { echo "FAIL: win32 $name exited $?"; failures=$((failures + 1)); return; }
  if ! diff -r "native-$name" "win32-$name" > /dev/null ||
     ! cmp -s "native-$name.jsonl" "win32-$name.jsonl"; then
    echo "FAIL: $name: the two builds differ"
    diff <(cat "native-$name.jsonl") <(cat "win32-$name.jsonl") | head -4
    failures=$((failures + 1))
    return
  fi
  echo "same: $name ($(ls "native-$name" | wc -l) frames)"
}
compare xrgb8888 --frames 600 --every 50
compare rgb565 --format rgb565 --frames 300 --every 60 --seed 77 --settings settings.txt
compare pal8 --format pal8 --frames 240 --every 80 --fps 25
compare rgb555 --format rgb555 --frames 120 --every 120 --fps 144 --settings settings.txt
compare rgb888 --format rgb888 --frames 120 --every 120 --seed 4000000000
[ "$failures" -eq 0 ] || exit 1
echo "all builds agree"
