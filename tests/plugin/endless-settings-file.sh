#!/usr/bin/env bash
# endless-settings-file.sh PROBE_HOST PROBE_LIBRARY VISHOST PLUGIN WINE_RUN XVFB_START
# A glowmote.txt that never ends: a link to /dev/zero, and a FIFO whose writer goes on writing
# lines after the seventh. The plug-in's reader stops at the seventh line or at its limit, with
# the values of what it read, and the host's Init returns.
set -uo pipefail
probe_host=$1 probe_library=$2 vishost=$3 plugin=$4 wine_run=$5 xvfb_start=$6

scratch=$(mktemp -d "${TMPDIR:-/tmp}/glowmote-endless.XXXXXX")
writer_pid=
cleanup() {
    [ -n "$writer_pid" ] && kill "$writer_pid" 2>/dev/null
    [ -n "${display_pid:-}" ] && kill "$display_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/display.sh" "$xvfb_start"

player=$scratch/player
mkdir -p "$player/Plugins"
cp "$probe_host" "$player/settings_probe_host.exe"
cp "$probe_library" "$scratch/settings_probe.dll"
cp "$vishost" "$player/vishost.exe"
cp "$plugin" "$player/Plugins/vis_glowmote.dll"
settings=$player/Plugins/glowmote.txt
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# A FIFO whose writer sends seven lines and then lines without end.
endless_fifo() {
    rm -f "$settings"
    mkfifo "$settings"
    { printf '1\n2\n3\n4\n5\n6\n7\n'; yes 8; } >"$settings" 2>/dev/null &
    writer_pid=$!
}

failed=0
probe() { # probe DESCRIPTION EXPECTED_VALUES
    rm -f "$scratch/result.txt"
    timeout 60 "$wine_run" "$player/settings_probe_host.exe" \
        "$(windows_path "$scratch/settings_probe.dll")" "$(windows_path "$scratch/result.txt")"
    local status=$?
    local result
    result=$(tr -d '\r' <"$scratch/result.txt" 2>/dev/null)
    if [ "$status" -ne 0 ] || [ "$(head -1 <<<"$result")" != loaded ] ||
        [ "$(tail -1 <<<"$result")" != "$2" ]; then
        echo "FAIL: $1: exit $status, result: $result (wanted loaded and $2)" >&2
        failed=1
    fi
}
host() { # host DESCRIPTION
    local output status
    output=$(cd "$player" && timeout 60 "$wine_run" vishost.exe --mute --seconds 0.5 \
        --dismiss-dialogs 'Plugins\vis_glowmote.dll' 2>&1)
    status=$?
    output=$(tr -d '\r' <<<"$output")
    if [ "$status" -ne 0 ] || ! grep -qx 'init: 0' <<<"$output"; then
        echo "FAIL: vishost with $1: exit $status, output: $output" >&2
        failed=1
    fi
}

ln -s /dev/zero "$settings"
probe "a link to /dev/zero" "0 0 0 0 0 0 0"
host "a link to /dev/zero"
endless_fifo
probe "a FIFO written without end" "1 2 3 4 5 6 7"
kill "$writer_pid" 2>/dev/null
endless_fifo
host "a FIFO written without end"
exit "$failed"
