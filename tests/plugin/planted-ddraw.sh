#!/usr/bin/env bash
# planted-ddraw.sh WINE_RUN PLAYER PLANTED_DLL XVFB_START
# A DDraw.dll planted beside the host, beside the plug-in and in the current folder, with Wine
# told to prefer such native copies: the plug-in still loads the system's, and none of the
# planted ones is loaded (each would leave a mark beside it).
set -uo pipefail
wine_run=$1 player=$2 planted=$3 xvfb_start=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/glowmote-ddraw.XXXXXX")
cleanup() {
    [ -n "${display_pid:-}" ] && kill "$display_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/display.sh" "$xvfb_start"
mkdir -p "$scratch/host/Plugins" "$scratch/current"
cp "$player/vishost.exe" "$scratch/host/"
cp "$player/Plugins/vis_glowmote.dll" "$player/Plugins/glowmote.txt" "$scratch/host/Plugins/"
for folder in host host/Plugins current; do
    cp "$planted" "$scratch/$folder/DDraw.dll"
done
output=$(cd "$scratch/current" && WINEDLLOVERRIDES=ddraw=n,b "$wine_run" "$scratch/host/vishost.exe" \
    --mute --seconds 1 --dismiss-dialogs "Z:${scratch//\//\\}\\host\\Plugins\\vis_glowmote.dll" 2>&1)
status=$?
output=$(tr -d '\r' <<<"$output")
failed=0
marks=$(cd "$scratch" && find . -name '*.loaded')
if [ -n "$marks" ]; then
    echo "FAIL: a planted DDraw.dll was loaded: $marks" >&2
    failed=1
fi
if [ "$status" -ne 0 ] || ! grep -qx 'init: 0' <<<"$output" || grep -q '^dialog:' <<<"$output"; then
    echo "FAIL: the plug-in did not run with the system's DirectDraw: exit $status, output: $output" >&2
    failed=1
fi
exit "$failed"
