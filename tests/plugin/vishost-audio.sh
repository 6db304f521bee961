#!/usr/bin/env bash
# vishost plays WAV files of every sample format, and runs on without an audio device, saying so
# once.
set -uo pipefail
wine_run=$1 player=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$player"
fail=0
python3 - "$work" <<'PY'
import math, struct, sys
work = sys.argv[1]
rate, frames = 22050, 22050
def wav(name, tag, bits, channels, extensible, pack, cut=False):
    data = b"".join(pack(0.8 * math.sin(2 * math.pi * 330 * i / rate + c))
                    for i in range(frames) for c in range(channels))
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block,
                      block, bits)
    if extensible:
        fmt += struct.pack("<HHI", 22, bits, (1 << channels) - 1) + struct.pack("<I", tag) + \
               bytes([0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    whole = b"RIFF" + struct.pack("<I", len(body)) + body
    open(f"{work}/{name}.wav", "wb").write(whole[: len(whole) // 2] if cut else whole)
wav("u8", 1, 8, 1, False, lambda v: bytes([round(v * 127) + 128]))
wav("s24", 1, 24, 2, False, lambda v: struct.pack("<i", round(v * 8388607))[:3])
wav("f32", 3, 32, 2, False, lambda v: struct.pack("<f", v))
wav("f64x", 3, 64, 2, True, lambda v: struct.pack("<d", v))
wav("s16cut", 1, 16, 2, False, lambda v: struct.pack("<h", round(v * 32767)), cut=True)
PY
run() { # run NAME ARGS...: vishost for one second; its output in $work/NAME.{out,err}
  local name=$1; shift
  "$wine_run" vishost.exe --seconds 1 "$@" 'Plugins\vis_glowmote.dll' \
    >"$work/$name.out" 2>"$work/$name.err" || { echo "FAIL: $name exited $?"; fail=1; }
  grep -q '^frames: [1-9]' "$work/$name.out" || { echo "FAIL: $name ran no frames"; fail=1; }
}
windows_path() { echo "Z:${1//\//\\}"; }
for name in u8 s24 f32 f64x; do
  run "$name" --wav "$(windows_path "$work/$name.wav")"
  # On a machine with no sound device, one line says so; with one, none.
  lines=$(grep -c 'no audio device.*running without sound' "$work/$name.err")
  [ "$lines" -le 1 ] || { echo "FAIL: $name: $lines lines about the audio device"; fail=1; }
  # And nothing of the sound system's own in front of it.
  noise=$(grep -v '^vishost: ' "$work/$name.err" | tr -d '\r' | grep -v '^$')
  [ -z "$noise" ] || { echo "FAIL: $name: other lines on stderr: $noise"; fail=1; }
done
run cut --wav "$(windows_path "$work/s16cut.wav")"
grep -q 'warning: .*s16cut.wav: the file is cut short' "$work/cut.err" ||
  { echo "FAIL: no warning for a cut WAV: $(cat "$work/cut.err")"; fail=1; }
run mute --mute
grep -q 'audio device' "$work/mute.err" && { echo "FAIL: --mute still opened the device"; fail=1; }
exit $fail
