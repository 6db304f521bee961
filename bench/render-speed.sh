#!/usr/bin/env bash
# render-speed.sh [BASE_COMMIT]: glowmote-render's frame rate with a full pool (particles that
# hardly shrink, writing only a trace to /dev/null) on one thread, on the default threads and on
# one thread per core, beside the same run of an earlier commit (default 66b0674, before the
# particle kernels and the shared walk), built next to this tree in build/bench-base. Five rounds, interleaved so that a busy machine slows every variant alike;
# prints each variant's median and the ratios to the earlier commit.
# Needs a native build of this tree (scripts/build native). GLOWMOTE_JOBS caps the build's jobs,
# FRAMES (default 6000) and ROUNDS (default 5) the runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-66b0674}
frames=${FRAMES:-6000}
rounds=${ROUNDS:-5}
jobs=${GLOWMOTE_JOBS:-4}
current="$root/build/native/tools/render/glowmote-render"
[ -x "$current" ] || { echo "render-speed: build the native tree first (scripts/build native)" >&2; exit 2; }

# The earlier commit in a worktree of its own, built once (only glowmote-render).
work="$root/build/bench-base"
source="$work/src"
if [ ! -d "$source" ]; then
  mkdir -p "$work"
  git -C "$root" worktree add --detach "$source" "$base" >/dev/null
fi
git -C "$source" checkout --quiet --detach "$base"
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" -j "$jobs" --target glowmote-render >/dev/null
earlier="$work/build/tools/render/glowmote-render"

# The shipped settings with SizeDecay 0.05: several thousand particles live at once.
settings="$work/full-pool.txt"
sed '2s/.*/0.05/' "$root/data/glowmote.txt" >"$settings"

# Frames per second of one run.
rate() {
  local start end
  start=$(date +%s%N)
  "$@" --frames "$frames" --settings "$settings" --trace /dev/null --quiet
  end=$(date +%s%N)
  echo "$frames $start $end" | awk '{ printf "%.1f\n", $1 * 1e9 / ($3 - $2) }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One thread, the default (see DrawingThreadsForProcessors) and one per core (at most 16).
cores=$(nproc)
[ "$cores" -gt 16 ] && cores=16
: >"$work/earlier" >"$work/one" >"$work/default" >"$work/all"
for round in $(seq "$rounds"); do
  rate "$earlier" >>"$work/earlier"
  rate "$current" --threads 1 >>"$work/one"
  rate "$current" >>"$work/default"
  rate "$current" --threads "$cores" >>"$work/all"
  echo "round $round: $base $(tail -1 "$work/earlier"), one thread $(tail -1 "$work/one")," \
       "default $(tail -1 "$work/default"), $cores threads $(tail -1 "$work/all") frames per second" >&2
done
e=$(median <"$work/earlier")
ratio() { awk -v a="$1" -v b="$e" 'BEGIN { printf "%.2f", a / b }'; }
echo "full pool, $frames frames, median of $rounds interleaved runs (frames per second):"
echo "  $base:                $e"
for variant in "one:1 thread" "default:default threads" "all:$cores threads"; do
  rate=$(median <"$work/${variant%%:*}")
  printf '  this tree, %-16s %s  (%sx)\n' "${variant#*:}:" "$rate" "$(ratio "$rate")"
done
