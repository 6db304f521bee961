#!/usr/bin/env bash
# vishost plays a 100-minute WAV (about 1 GiB of samples) read as it plays: from the start, and
# from near its end on across the loop to its start, in about the memory the built-in tune takes.
# So does a WAV that holds as much as a WAV file can (4 GiB, over 400 minutes).
# The files are sparse, silent but for tones at their ends, and removed at the end.
set -uo pipefail
wine_run=$1 player=$2 work_root=$3
# Beside the build tree's other files, not in a /tmp that may be small or in memory.
mkdir -p "$work_root"
work=$(mktemp -d "$work_root/long-wav.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$player"
fail=0
python3 - "$work" <<'PY'
import math, struct, sys
work = sys.argv[1]
rate = 44100
def wav(name, data_bytes):
    fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 4, 4, 16)
    header = (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + data_bytes) + b"WAVEfmt " +
              struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", data_bytes))
    tone = b"".join(struct.pack("<hh", *(round(20000 * math.sin(2 * math.pi * 440 * i / rate + c))
                                         for c in (0, 1))) for i in range(10 * rate))
    with open(f"{work}/{name}.wav", "wb") as f:
        f.write(header + tone)
        f.seek(len(header) + data_bytes - len(tone))
        f.write(tone)
wav("100min", 100 * 60 * rate * 4)
wav("largest", 0xFFFFFF00)
PY
wav() { echo "Z:${work//\//\\}\\$1.wav"; }
run() { # run NAME ARGS...: vishost muted; its output in $work/NAME.{out,err}
  local name=$1; shift
  "$wine_run" vishost.exe --mute "$@" 'Plugins\vis_glowmote.dll' >"$work/$name.out" 2>"$work/$name.err"
  local rc=$?
  tr -d '\r' <"$work/$name.err" >"$work/$name.err.txt"
  [ "$rc" -eq 0 ] || { echo "FAIL: $name exited $rc: $(cat "$work/$name.err.txt")"; fail=1; return 1; }
  grep -q '^frames: [1-9]' "$work/$name.out" || { echo "FAIL: $name ran no frames"; fail=1; return 1; }
  [ ! -s "$work/$name.err.txt" ] || { echo "FAIL: $name: $(cat "$work/$name.err.txt")"; fail=1; return 1; }
}
memory_kb() { sed -n 's/^memory: \([0-9]*\) kB committed private\r*$/\1/p' "$work/$1.out"; }

run 100min-start --seconds 2 --wav "$(wav 100min)"
run tune --seconds 3 --memory &&
  run 100min-memory --seconds 3 --memory --wav "$(wav 100min)" && {
  tune=$(memory_kb tune) long=$(memory_kb 100min-memory)
  echo "committed private memory: built-in tune $tune kB, 100-minute WAV $long kB"
  # Holding the samples would take over 1000000 kB more; reading them as they play, a few pieces.
  [ -n "$tune" ] && [ -n "$long" ] && [ "$long" -le $((tune + 16384)) ] ||
    { echo "FAIL: the 100-minute WAV took more than 16 MiB beyond the tune"; fail=1; }
}
# From 3 s before the end: the tone, then the loop back to the start.
run 100min-end --seconds 5 --start 5997 --wav "$(wav 100min)"
run largest --seconds 2 --start 24340 --wav "$(wav largest)"

"$wine_run" vishost.exe --mute --start 6000 --wav "$(wav 100min)" 'Plugins\vis_glowmote.dll' \
  >/dev/null 2>"$work/past.err"
rc=$?
grep -q 'start 6000 is past the end of the music (6000.0 s)' "$work/past.err" && [ "$rc" -eq 2 ] ||
  { echo "FAIL: --start past the end: exit $rc, $(cat "$work/past.err")"; fail=1; }
exit $fail
