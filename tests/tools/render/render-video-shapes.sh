#!/usr/bin/env bash
# render-video-shapes.sh RENDER: videos in the site shapes (sizes, the fountain's place and zoom,
# the background), a clip's frames against the whole run's, the same bytes twice, and every bad
# shape, fit, colour, picture and time refused with exit status 2 and nothing written.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=nw=1:nk=1 "$3"; }

# Sixteen seconds of music that moves the fountain, and a background picture.
ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=220:duration=16,volume=4' \
  -f lavfi -i 'anoisesrc=duration=16:amplitude=0.3:seed=1' -filter_complex amix=inputs=2 -ac 2 \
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
# Shape, fit, where the fountain goes (moved aside for the file's name as the title) and how it
# is zoomed.
while read -r size fit width height x y w h flags; do
  name="$size-$fit.mp4"
  "$render" --audio song.wav --seconds 3 --video "$name" --video-size "$size" --video-fit "$fit" \
    --quiet || fail "$name exited $?"
  got=$(probe v:0 stream=width,height "$name" | tr '\n' x)
  [ "$got" = "${width}x${height}x" ] || fail "$name is $got, not ${width}x$height"
  compare_region "$name" 90 frames/frame-00090.png "$x" "$y" "$w" "$h" "$flags" ||
    fail "$name: the fountain's region is not the fountain at that zoom"
done <<SHAPES
1080p whole 1920 1080 90 90 1200 900 neighbor
1080p fill 1920 1080 0 0 1440 1080 area
vertical whole 1080 1920 140 140 800 600 neighbor
square fill 1080 1080 0 0 1080 810 area
SHAPES

# A tagged FLAC with a cover: the title, artist and album in their boxes, the cover in its place
# and the fountain in its own, in each site shape. The boxes are those of offscreen/VideoLayout.
ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=330:duration=4,volume=6' \
  -f lavfi -i 'gradients=size=320x320:duration=1:seed=7' -map 0:a -map 1:v -frames:v 1 -c:v png \
  -disposition:v attached_pic -metadata title='Звёздная ночь' -metadata artist='Анна Ёлкина' \
  -metadata album='Ночные песни' -c:a flac tagged.flac || fail "cannot make the tagged FLAC"
ffmpeg -v error -nostdin -i tagged.flac -map 0:v -frames:v 1 cover.png
"$render" --audio tagged.flac --seconds 3 --out tagged-frames --every 90 --quiet
# ink VIDEO X Y W H: whether the box holds text (bright pixels) in frame 90.
ink() {
  ffmpeg -y -v error -nostdin -i "$1" -vf "select=eq(n\,89),crop=$4:$5:$2:$3" -frames:v 1 \
    -f rawvideo -pix_fmt gray box.gray || return 1
  python3 -c '
import sys
data = open("box.gray", "rb").read()
bright = sum(1 for v in data if v > 120)
print(f"{bright} bright pixels of {len(data)}")
sys.exit(0 if bright > len(data) // 100 else 1)'
}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
while read -r size fx fy fw fh cx cy cs lines; do
  name="tagged-$size.mp4"
  "$render" --audio tagged.flac --seconds 3 --video "$name" --video-size "$size" --font "$font" \
    --quiet || fail "$name exited $?"
  compare_region "$name" 90 tagged-frames/frame-00090.png "$fx" "$fy" "$fw" "$fh" neighbor ||
    fail "$name: the fountain is not in its place"
  compare_region "$name" 90 cover.png "$cx" "$cy" "$cs" "$cs" area ||
    fail "$name: the cover is not in its place"
  read -ra boxes <<< "$lines"
  for ((i = 0; i < ${#boxes[@]}; i += 4)); do
    ink "$name" "${boxes[@]:i:4}" || fail "$name: no text in box ${boxes[*]:i:4}"
  done
done <<TAGGED
1080p 90 90 1200 900 1330 184 550 1330 754 550 60 1330 814 550 46 1330 860 550 35
vertical 140 140 800 600 210 904 660 40 1584 1000 73 40 1657 1000 55 40 1712 1000 43
square 140 140 800 600 40 780 260 320 802 720 94 320 896 720 68 320 964 720 53
TAGGED
# Without text or cover the frame keeps no panel: the fountain is centred.
"$render" --audio tagged.flac --seconds 3 --video bare.mp4 --video-size 1080p --no-text \
  --no-cover --quiet || fail "--no-text --no-cover exited $?"
compare_region bare.mp4 90 tagged-frames/frame-00090.png 360 90 1200 900 neighbor ||
  fail "without a panel the fountain is not centred"
# A CJK title in a CJK font, a character no font has: warned about by name, the rest drawn.
"$render" --audio tagged.flac --seconds 3 --video cjk.mp4 --video-size vertical \
  --title '星空の夜' --artist "Anna $(printf '\364\217\277\275') Jolkina" \
  --font /usr/share/fonts/truetype/wqy/wqy-microhei.ttc --quiet 2> cjk.txt || fail "CJK exited $?"
ink cjk.mp4 40 1584 1000 73 || fail "the CJK title is not drawn"
ink cjk.mp4 40 1657 1000 55 || fail "the rest of the artist is not drawn"
grep -q "U+10FFFD" cjk.txt || fail "no warning of the missing character: $(cat cjk.txt)"
# A title far too long is cut, never drawn outside its box.
"$render" --audio tagged.flac --seconds 3 --video long.mp4 --video-size 1080p --no-cover \
  --title "$(printf 'Long title %.0s' {1..40})" --font "$font" --quiet || fail "long exited $?"
ink long.mp4 1330 510 550 60 || fail "the long title is not drawn"
ffmpeg -y -v error -nostdin -i long.mp4 -vf 'select=eq(n\,89),crop=40:1080:1880:0' -frames:v 1 \
  -f rawvideo -pix_fmt gray edge.gray
python3 -c 'import sys; d = open("edge.gray", "rb").read(); sys.exit(0 if max(d) < 40 else 1)' ||
  fail "the long title is drawn past its box"
# dark VIDEO X Y W H: whether the box is dark in frame 90.
dark() {
  ffmpeg -y -v error -nostdin -i "$1" -vf "select=eq(n\,89),crop=$4:$5:$2:$3" -frames:v 1 \
    -f rawvideo -pix_fmt gray box.gray || return 1
  python3 -c 'import sys; d = open("box.gray", "rb").read(); sys.exit(0 if max(d) < 40 else 1)'
}
# Right to left: a Hebrew title starts at its box's right (the square frame's, beside the cover);
# a long one mixing Hebrew, digits and Latin is cut and stays inside its box at both ends.
"$render" --audio tagged.flac --seconds 3 --video hebrew.mp4 --video-size square \
  --title 'שיר 1999' --font "$font" --quiet || fail "Hebrew exited $?"
ink hebrew.mp4 840 802 200 94 || fail "the Hebrew title does not start at its box's right"
dark hebrew.mp4 320 802 380 94 || fail "the short Hebrew title reaches its box's left"
"$render" --audio tagged.flac --seconds 3 --video mixed.mp4 --video-size square \
  --title "$(printf 'אהבה 1999 feat. Dan %.0s' {1..12})" --font "$font" --quiet ||
  fail "mixed exited $?"
ink mixed.mp4 320 802 100 94 || fail "the long mixed title does not reach its box's left"
ink mixed.mp4 940 802 100 94 || fail "the long mixed title does not reach its box's right"
dark mixed.mp4 302 802 16 94 && dark mixed.mp4 1042 0 38 1080 ||
  fail "the long mixed title is drawn past its box"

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

# No output may be one of the video's inputs: the picture behind it is left as it was.
cp sky.png sky-copy.png
"$render" --audio song.wav --seconds 1 --video v.mp4 --video-size 720p --background sky.png \
  --trace sky.png --quiet 2> same.txt
code=$?
[ "$code" = 2 ] && cmp -s sky.png sky-copy.png ||
  fail "an output over the background picture: exit $code, $(cat same.txt)"

# Every bad value: one line, exit status 2, nothing written.
printf "not a picture" > notes.txt
: > out.txt && : > err.txt
while IFS= read -r line; do
  read -ra args <<< "$line"
  before=$(ls -A)
  "$render" --audio song.wav --video bad.mp4 "${args[@]}" > out.txt 2> err.txt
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
--video-size 1080p --font notes.txt
--video-size 1080p --font missing.ttf
--video-size 1080p --cover notes.txt
--video-size 1080p --cover missing.png
--start 20
BAD

report_checks
