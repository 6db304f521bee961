#!/usr/bin/env bash
# render-video.sh RENDER: the video and the GIF keep the music's time; checked with ffprobe and
# ffmpeg, as a user's player would read them.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=nw=1:nk=1 "$3"; }

# Three seconds of the built-in tune as a video, and the same run's frame 90 as a PNG.
"$render" --seconds 3 --video tune.mp4 --out frames --every 90 --quiet || fail "--video exited $?"
[ "$(probe v:0 stream=codec_name tune.mp4)" = h264 ] || fail "the video is not H.264"
[ "$(probe v:0 stream=pix_fmt tune.mp4)" = yuv420p ] || fail "the video is not yuv420p"
[ "$(probe a:0 stream=codec_name tune.mp4)" = aac ] || fail "the sound is not AAC"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
         -of default=nw=1:nk=1 tune.mp4)
[ "$frames" = 180 ] || fail "the video has $frames frames, not 180"
for stream in v:0 a:0; do
  duration=$(probe "$stream" stream=duration tune.mp4)
  # Within one frame (1/60 s) of the three seconds.
  awk -v d="$duration" 'BEGIN { exit !(d > 2.983 && d < 3.017) }' ||
    fail "stream $stream lasts $duration s, not 3"
done

# Decoded frame 90 (index 89) against the PNG of frame 90. yuv420p keeps luma per pixel but
# colour per 2 by 2 block, and H.264 at CRF 18 loses a little more: the mean difference over all
# channels stays under 2 levels of 255, the peak signal to noise ratio above 32 dB. A neighbouring
# frame is much further away, so the check does find the right frame.
ffmpeg -v error -nostdin -i tune.mp4 -vf 'select=eq(n\,89)' -frames:v 1 -f rawvideo -pix_fmt rgb24 \
  decoded.rgb || fail "cannot decode frame 90"
ffmpeg -v error -nostdin -i frames/frame-00090.png -f rawvideo -pix_fmt rgb24 png.rgb
ffmpeg -v error -nostdin -i tune.mp4 -vf 'select=eq(n\,179)' -frames:v 1 -f rawvideo \
  -pix_fmt rgb24 other.rgb
python3 - <<'PY' || fail "decoded frame 90 does not match its PNG"
import math
def compare(a, b):
    a, b = open(a, "rb").read(), open(b, "rb").read()
    assert len(a) == len(b) == 400 * 300 * 3, (len(a), len(b))
    d = [abs(x - y) for x, y in zip(a, b)]
    mean = sum(d) / len(d)
    mse = sum(x * x for x in d) / len(d)
    return mean, (10 * math.log10(255 * 255 / mse) if mse else 99)
mean, psnr = compare("decoded.rgb", "png.rgb")
print(f"frame 90: mean difference {mean:.2f}, PSNR {psnr:.1f} dB")
other, _ = compare("other.rgb", "png.rgb")
assert mean < 2 and psnr > 32 and other > 2 * mean, (mean, psnr, other)
PY

# Zoomed, and the other containers.
"$render" --seconds 1 --video big.mkv --video-scale 3 --quiet || fail "--video-scale exited $?"
[ "$(probe v:0 stream=width,height big.mkv | tr '\n' x)" = 1200x900x ] ||
  fail "--video-scale 3 gives $(probe v:0 stream=width,height big.mkv | tr '\n' ' ')"
"$render" --seconds 1 --video tune.webm --quiet || fail "webm exited $?"
[ "$(probe v:0 stream=codec_name tune.webm)/$(probe a:0 stream=codec_name tune.webm)" = vp9/opus ] ||
  fail "the WebM is not VP9 and Opus"
# The tune's 44.1 kHz, resampled for Opus, lasts the second of the pictures to the sample.
bytes=$(ffmpeg -v error -nostdin -i tune.webm -map a:0 -f s16le -ac 1 -ar 48000 - | wc -c)
[ "$bytes" = 96000 ] || fail "the WebM's sound has $((bytes / 2)) samples, not 48000"
# The same options give the same bytes in every container (Matroska and WebM too: no random
# segment id, no date).
for container in mp4 mkv webm; do
  for run in a b; do
    "$render" --seconds 1 --video "same-$run.$container" --quiet || fail "$container exited $?"
  done
  cmp -s "same-a.$container" "same-b.$container" ||
    fail "two identical runs give two different $container files"
done
# Nor do they depend on the machine's cores: one core against all of them, at the zoom where the
# encoders take the most threads.
if command -v taskset > /dev/null && [ "$(nproc)" -gt 1 ]; then
  for container in mp4 webm; do
    "$render" --seconds 1 --video "all.$container" --video-scale 3 --quiet ||
      fail "$container exited $?"
    taskset -c 0 "$render" --seconds 1 --video "one.$container" --video-scale 3 --quiet ||
      fail "$container on one core exited $?"
    cmp -s "all.$container" "one.$container" ||
      fail "one core and $(nproc) give two different $container files"
  done
fi
# A fractional rate: 29.97 frames per second for 2 seconds.
"$render" --fps 30000/1001 --seconds 2 --video ntsc.mp4 --quiet || fail "29.97 fps exited $?"
[ "$(probe v:0 stream=r_frame_rate ntsc.mp4)" = 30000/1001 ] ||
  fail "frame rate $(probe v:0 stream=r_frame_rate ntsc.mp4)"

# A whole run of the built-in tune: the video lasts as long as the music, within one frame.
"$render" --video whole.mp4 --quiet || fail "the whole tune exited $?"
video=$(probe v:0 stream=duration whole.mp4)
awk -v v="$video" 'BEGIN { exit !(v >= 8 - 1/60 - 0.001 && v <= 8 + 1/60 + 0.001) }' ||
  fail "the whole tune's video lasts $video s, not 8"

# A GIF of 12 seconds at 60 frames per second plays for 12 seconds.
"$render" --seconds 12 --gif twelve.gif --quiet || fail "--gif exited $?"
python3 - <<'PY' || fail "the GIF does not keep real time"
data = open("twelve.gif", "rb").read()
pos = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
delays = []
while data[pos] != 0x3B:
    if data[pos] == 0x21:  # extension: label, then sub-blocks
        if data[pos + 1] == 0xF9:
            delays.append(data[pos + 4] | data[pos + 5] << 8)
        pos += 2
    else:  # image descriptor, local colour table, LZW minimum code size, then sub-blocks
        flags = data[pos + 9]
        pos += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0) + 1
    while data[pos] != 0:
        pos += data[pos] + 1
    pos += 1
total = sum(delays) / 100
print(f"{len(delays)} pictures, {total:.2f} s, delays {sorted(set(delays))}")
assert abs(total - 12.00) <= 0.01 + 1e-9 and min(delays) >= 2, total
PY

report_checks
