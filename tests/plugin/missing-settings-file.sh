#!/usr/bin/env bash
# missing-settings-file.sh VISHOST PLUGIN WINE_RUN XVFB_START
# A player folder without glowmote.txt and the plug-in in a folder of its own (with a settings file
# that must not be read): starting the visualization shows one error box, titled with the host's
# name ("vishost"), with the message and the full path that was tried; Init reports the failure, and
# the host says so in one line and exits with its plug-in failure code, 3.
set -euo pipefail
vishost=$1
plugin=$2
wine_run=$3
xvfb_start=$4

scratch=$(mktemp -d "${TMPDIR:-/tmp}/glowmote-settings-e2e.XXXXXX")
cleanup() {
    if [ -n "${display_pid:-}" ]; then
        kill "$display_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/player/Plugins" "$scratch/library/Plugins"
cp "$vishost" "$scratch/player/vishost.exe"
cp "$plugin" "$scratch/library/vis_glowmote.dll"
printf '0.2\n1.5\n1.4\n1.0\n0.0\n0.1\n2\n' >"$scratch/library/Plugins/glowmote.txt"

# Message boxes need a display; without one, a private Xvfb serves this test alone.
source "$(dirname "$0")/../support/display.sh" "$xvfb_start"

# Wine's drive Z: is the Unix root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

status=0
output=$("$wine_run" "$scratch/player/vishost.exe" --mute --seconds 1 --dismiss-dialogs \
    "$(windows_path "$scratch/library/vis_glowmote.dll")" 2>&1 | tr -d "\r") || status=$?
printf '%s\n' "$output"

settings_path=$(windows_path "$scratch/player/Plugins/glowmote.txt")
escaped_path=${settings_path//\\/\\\\}
expected="dialog: title=\"vishost\" text=\"File not found\\n$escaped_path\""

failed=0
if [ "$status" -ne 3 ]; then
    echo "FAIL: vishost exited with $status, not 3" >&2
    failed=1
fi
if [ "$(grep -c "^vishost: the plug-in's Init failed (it returned 1)" <<<"$output")" -ne 1 ]; then
    echo "FAIL: no one line saying that Init failed" >&2
    failed=1
fi
if ! grep -qF -- "$expected" <<<"$output"; then
    echo "FAIL: no line starting with: $expected" >&2
    failed=1
fi
if [ "$(grep -c '^dialog: ' <<<"$output")" -ne 1 ]; then
    echo "FAIL: expected exactly one message box" >&2
    failed=1
fi
if ! grep -qx 'init: 1' <<<"$output"; then
    echo "FAIL: Init did not report its failure" >&2
    failed=1
fi
exit "$failed"
