#!/usr/bin/env bash
# render-video-shapes.sh RENDER: videos in the site shapes (sizes, the fountain's place and zoom,
# the background), a clip's frames against the whole run's, the same bytes twice, and every bad
# shape, fit, colour, picture and time refused with exit status 2 and nothing written.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=nw=1:nk=1 "$3"; }

# Sixteen seconds of music that moves the fountain, and a background picture.
ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=220:duration=16,volume=4' \
  -f lavfi -i 'anoisesrc=duration=16:amplitude=0.3' -filter_complex amix=inputs=2 -ac 2 \
  -ar 44100 song.wav || fail "cannot make the music"
ffmpeg -v error -nostdin -f lavfi -i 'testsrc2=size=640x360:duration=1' -frames:v 1 sky.png ||
  fail "cannot make the picture"

# compare_region VIDEO FRAME PNG X Y W H SCALER: the decoded frame's region against the PNG scaled to
# W by H (sharp or area-averaged), within what H.264 at CRF 18 loses.
compare_region() {
  local video=$1 frame=$2 png=$3 x=$4 y=$5 w=$6 h=$7 flags=$8
  ffmpeg -y -v error -nostdin -i "$video" -vf "select=eq(n\,$((frame - 1))),crop=$w:$h:$x:$y" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 region.rgb || return 1
  ffmpeg -y -v error -nostdin -i "$png" -vf "scale=$w:$h:flags=$flags" -f rawvideo -pix_fmt rgb24 \
    expected.rgb || return 1
  python3 - "$w" "$h" <<'PY'
import math, sys
w, h = int(sys.argv[1]), int(sys.argv[2])
a, b = open("region.rgb", "rb").read(), open("expected.rgb", "rb").read()
assert len(a) == len(b) == w * h * 3, (len(a), len(b))
d = [abs(x - y) for x, y in zip(a, b)]
mse = sum(x * x for x in d) / len(d)
psnr = 10 * math.log10(255 * 255 / mse) if mse else 99
print(f"region {w}x{h}: mean difference {sum(d) / len(d):.2f}, PSNR {psnr:.1f} dB")
assert sum(d) / len(d) < 2 and psnr > 32
PY
}

"$render" --audio song.wav --seconds 3 --out frames --every 90 --quiet || fail "--out exited $?"
# Shape, fit, where the fountain goes (with no panel, centred) and how it is zoomed.
while read -r size fit width height x y w h flags; do
  name="$size-$fit.mp4"
  "$render" --audio song.wav --seconds 3 --video "$name" --video-size "$size" --video-fit "$fit" \
    --quiet || fail "$name exited $?"
  got=$(probe v:0 stream=width,height "$name" | tr '\n' x)
  [ "$got" = "${width}x${height}x" ] || fail "$name is $got, not ${width}x$height"
  compare_region "$name" 90 frames/frame-00090.png "$x" "$y" "$w" "$h" "$flags" ||
    fail "$name: the fountain's region is not the fountain at that zoom"
done <<SHAPES
1080p whole 1920 1080 360 90 1200 900 neighbor
1080p fill 1920 1080 240 0 1440 1080 area
vertical whole 1080 1920 140 660 800 600 neighbor
square fill 1080 1080 0 135 1080 810 area
SHAPES

# A background colour lies around the fountain; the glow is added onto it.
"$render" --audio song.wav --seconds 1 --video colour.mp4 --video-size 720p \
  --background '#204060' --quiet || fail "--background colour exited $?"
ffmpeg -v error -nostdin -i colour.mp4 -vf 'crop=8:8:1260:10' -frames:v 1 -f rawvideo \
  -pix_fmt rgb24 corner.rgb
python3 - <<'PY' || fail "the background is not #204060"
data = open("corner.rgb", "rb").read()
for c, want in enumerate((0x20, 0x40, 0x60)):
    mean = sum(data[c::3]) / (len(data) / 3)
    assert abs(mean - want) < 4, (c, mean, want)
PY

# A clip: its frames are the whole run's at the same times, byte for byte, named by the song's
# frame numbers; its trace the whole run's lines; its video as long as the clip.
"$render" --audio song.wav --seconds 15 --out whole --every 60 --trace whole.jsonl --quiet ||
  fail "the whole run exited $?"
"$render" --audio song.wav --start 10 --duration 5 --out clip --every 60 --trace clip.jsonl \
  --video clip.mp4 --video-size square --quiet || fail "the clip exited $?"
clip_frames=$(ls clip | tr '\n' ' ')
[ "$clip_frames" = "frame-00660.png frame-00720.png frame-00780.png frame-00840.png frame-00900.png " ] ||
  fail "the clip wrote $clip_frames"
for f in clip/*.png; do
  cmp -s "$f" "whole/$(basename "$f")" || fail "$f is not the whole run's frame"
done
sed -n '601,900p' whole.jsonl | cmp -s - clip.jsonl || fail "the clip's trace is not the whole run's"
duration=$(probe v:0 stream=duration clip.mp4)
awk -v d="$duration" 'BEGIN { exit !(d > 4.98 && d < 5.02) }' || fail "the clip lasts $duration s"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
         -of default=nw=1:nk=1 clip.mp4)
[ "$frames" = 300 ] || fail "the clip has $frames frames, not 300"
# A faded clip starts near black, and its sound near silence.
"$render" --audio song.wav --start 10 --duration 2 --fade 0.5 --video faded.mp4 \
  --background '#808080' --quiet || fail "--fade exited $?"
ffmpeg -v error -nostdin -i faded.mp4 -frames:v 1 -f rawvideo -pix_fmt gray first.raw
ffmpeg -v error -nostdin -i faded.mp4 -vf 'select=eq(n\,60)' -frames:v 1 -f rawvideo \
  -pix_fmt gray middle.raw
ffmpeg -v error -nostdin -i faded.mp4 -t 0.01 -f s16le -ac 1 start.raw
ffmpeg -v error -nostdin -i faded.mp4 -ss 1 -t 0.01 -f s16le -ac 1 middle.pcm
python3 - <<'PY' || fail "the fade does not start dark and quiet"
import struct
first, middle = open("first.raw", "rb").read(), open("middle.raw", "rb").read()
dark, light = sum(first) / len(first), sum(middle) / len(middle)
def loudness(name):
    data = open(name, "rb").read()
    samples = struct.unpack(f"<{len(data) // 2}h", data)
    return max(abs(s) for s in samples)
quiet, loud = loudness("start.raw"), loudness("middle.pcm")
print(f"picture {dark:.1f} then {light:.1f}; sound {quiet} then {loud}")
assert dark < light / 4 and quiet < loud / 4
PY

# The same options give the same bytes, with a picture behind and a fill.
for run in a b; do
  "$render" --audio song.wav --seconds 1 --video "same-$run.mp4" --video-size 1080p \
    --video-fit fill --background sky.png --quality small --quiet || fail "run $run exited $?"
done
cmp -s same-a.mp4 same-b.mp4 || fail "two identical runs give two different files"
# The quality moves the size: high is larger than standard, which is larger than small.
for quality in high standard; do
  "$render" --audio song.wav --seconds 1 --video "q-$quality.mp4" --video-size 1080p \
    --video-fit fill --background sky.png --quality "$quality" --quiet || fail "$quality exited"
done
[ "$(stat -c %s q-high.mp4)" -gt "$(stat -c %s q-standard.mp4)" ] &&
  [ "$(stat -c %s q-standard.mp4)" -gt "$(stat -c %s same-a.mp4)" ] ||
  fail "the sizes of high, standard and small do not fall"

# Every bad value: one line, exit status 2, nothing written.
printf "not a picture" > notes.txt
: > out.txt && : > err.txt
while IFS= read -r line; do
  read -ra args <<< "$line"
  before=$(ls -A)
  "$render" --audio song.wav --seconds 1 --video bad.mp4 "${args[@]}" > out.txt 2> err.txt
  code=$?
  [ "$code" = 2 ] || fail "'$line' exited $code, not 2"
  [ "$(wc -l < err.txt)" = 1 ] || fail "'$line' said $(wc -l < err.txt) lines"
  [ "$(ls -A)" = "$before" ] || fail "'$line' wrote something"
done <<BAD
--video-size 1921x1080
--video-size 4000x2000
--video-size wide
--video-size 1080p --video-scale 2
--video-fit stretch
--background #12345
--background #ggeeff
--background missing.png
--background notes.txt
--start -1
--start 1:75
--duration 0
--fade 100
--quality best
--video-bitrate 1G
BAD

report_checks
