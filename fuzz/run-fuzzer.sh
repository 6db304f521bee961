#!/usr/bin/env bash
# run-fuzzer.sh FUZZER SECONDS CORPUS: runs a libFuzzer program for SECONDS on a copy of the
# CORPUS directory (the tree's corpus stays as committed). Exits non-zero if it finds anything;
# the input that tripped it is left beside the program.
set -euo pipefail
fuzzer=$(realpath "$1") seconds=$2 corpus=$3
work=$(mktemp -d "${fuzzer}-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$corpus"/* "$work"/
"$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="${fuzzer}-" "$work"
