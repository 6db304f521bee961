#!/usr/bin/env bash
# video-vs-ffmpeg.sh RENDER [AUDIO] [SECONDS] [RUNS]: times `glowmote-render --video` against the
# ffmpeg command alone encoding the same frames with the same settings, for MP4 (H.264) and WebM
# (VP9) at zoom 1 and 3 and an MP4 at 1080p (the fountain zoomed 3 times, centred on black: ffmpeg
# zooms and pads), and prints the ratios (the median of RUNS interleaved runs, default 5).
# CASES limits the cases, such as CASES="mp4:1080p".
# AUDIO is the music (default: a made-up song of SECONDS, default 60). The frames are drawn once,
# as raw RGB, for ffmpeg to read; ffmpeg zooms and converts them to yuv420p itself, as
# glowmote-render does. The encoder settings below are those of tools/render/ffmpeg/VideoWriter.cpp.
# On a shared machine the figures move with the load: the runs are interleaved so that both
# commands see the same load, and the ratio is the figure to read.
set -euo pipefail
render=$(realpath "$1")
audio=${2:-}
seconds=${3:-60}
runs=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fps=60
gop=$((fps * 2))

if [ -z "$audio" ]; then
  audio=$work/song.wav
  ffmpeg -v error -nostdin -f lavfi -i "aevalsrc='0.5*sin(2*PI*110*t)*(0.5+0.5*sin(PI*t))+\
0.4*(random(0)-0.5)*exp(-6*mod(t,0.5))+0.3*sin(2*PI*(220+40*floor(mod(t,8)))*t)*exp(-3*mod(t,0.25))|\
0.5*sin(2*PI*111*t)*(0.5+0.5*sin(PI*t))+0.4*(random(1)-0.5)*exp(-6*mod(t,0.5))':s=44100:d=$seconds" \
    -c:a pcm_s16le "$audio"
fi
run=(--audio "$audio" --seconds "$seconds" --fps "$fps" --quiet)

echo "drawing the frames once for ffmpeg..."
"$render" "${run[@]}" --out "$work/png" --every 1
ffmpeg -v error -nostdin -framerate "$fps" -start_number 1 -i "$work/png/frame-%05d.png" \
  -f rawvideo -pix_fmt rgb24 "$work/frames.rgb"
rm -rf "$work/png"

# As VideoWriter: as many VP9 tile columns as fit the width at 256 pixels each.
tile_columns() {
  local log2=0
  while [ $((256 << (log2 + 1))) -le "$1" ] && [ "$log2" -lt 6 ]; do log2=$((log2 + 1)); done
  echo "$log2"
}
ffmpeg_alone() { # CONTAINER SCALE OUTPUT
  local width height codec zoom
  if [ "$2" = 1080p ]; then
    width=1920 height=1080 zoom="scale=1200:900:flags=neighbor,pad=1920:1080:360:90:color=black"
  else
    width=$((400 * $2)) height=$((300 * $2)) zoom="scale=$width:$height:flags=neighbor"
  fi
  if [ "$1" = mp4 ]; then
    codec=(-c:v libx264 -preset medium -crf 18 -threads 12 -c:a aac -movflags +faststart)
  else
    codec=(-c:v libvpx-vp9 -crf 30 -b:v 0 -deadline realtime -cpu-used 4 -row-mt 1
           -tile-columns "$(tile_columns "$width")" -c:a libopus)
  fi
  ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt rgb24 -s 400x300 -framerate "$fps" \
    -i "$work/frames.rgb" -i "$audio" -t "$seconds" -vf "$zoom" \
    -pix_fmt yuv420p -g "$gop" "${codec[@]}" -b:a 192k "$3"
}
with_render() { # CONTAINER SCALE OUTPUT
  if [ "$2" = 1080p ]; then
    "$render" "${run[@]}" --video "$3" --video-size 1080p
  else
    "$render" "${run[@]}" --video "$3" --video-scale "$2"
  fi
}
seconds_of() { # COMMAND...: wall-clock seconds
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}
median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $runs runs of each, interleaved"
printf '%-10s %12s %12s %8s\n' case "ffmpeg (s)" "render (s)" ratio
declare -A rendered
for case_ in ${CASES:-mp4:1 mp4:3 webm:1 webm:3 mp4:1080p}; do
    container=${case_%%:*} scale=${case_#*:}
    alone=() ours=()
    for ((i = 0; i < runs; i++)); do
      alone+=("$(seconds_of ffmpeg_alone "$container" "$scale" "$work/alone.$container")")
      ours+=("$(seconds_of with_render "$container" "$scale" "$work/ours.$container")")
    done
    a=$(echo "${alone[*]}" | median)
    o=$(echo "${ours[*]}" | median)
    rendered[$container$scale]=$o
    printf '%-10s %12s %12s %8s\n' "$container x$scale" "$a" "$o" "$(echo "scale=2; $o / $a" | bc)"
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${rendered[webm1]:-}" ] && [ -n "${rendered[mp41]:-}" ]; then
  echo "WebM against MP4 at x1 (glowmote-render): $(echo "scale=2; ${rendered[webm1]} / ${rendered[mp41]}" | bc)"
fi
