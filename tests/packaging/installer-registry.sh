#!/usr/bin/env bash
# A silent install without /D goes to the folder the player recorded in the registry, and fails
# without writing anything when no recorded folder exists.
set -euo pipefail
wine_run=$1 setup=$2
source "$(dirname "$0")/installer-common.sh"
[ -f "$setup" ] || fail "no installer at $setup"

work=$(mktemp -d "${TMPDIR:-/tmp}/glowmote-registry.XXXXXX")
clear_keys() {
  reg_delete "$player_user_key"
  reg_delete "$player_uninstall_key"
  reg_delete "$plugin_key"
}
cleanup() {
  rm -rf "$work"
  clear_keys
}
trap cleanup EXIT

mkdir -p "$work/player/Plugins"
player=$(windows_path "$work/player")
missing=$(windows_path "$work/removed-player")

# Each case: the values to record (key|name|data, name "" for the default value, ';' between),
# and whether the install must land in $work/player.
cases=(
  "user-key-default-value|$player_user_key||$player|yes"
  "quoted-uninstall-string-with-arguments|$player_uninstall_key|UninstallString|\"$player\\UninstWA.exe\" /log=C:\\windows\\temp\\uninstall.log|yes"
  "display-icon-with-index|$player_uninstall_key|DisplayIcon|$player\\winamp.exe,0|yes"
  "user-key-to-a-removed-folder-falls-back|$player_user_key||$missing;$player_uninstall_key|UninstallString|$player\\UNINSTWA.EXE|yes"
  "nothing-recorded||||no"
  "only-a-removed-folder-recorded|$player_user_key||$missing|no"
)

for entry in "${cases[@]}"; do
  name=${entry%%|*}
  rest=${entry#*|}
  expect=${rest##*|}
  values=${rest%|*}
  clear_keys
  rm -rf "$work/player/Plugins"/*
  IFS=';' read -r -a records <<<"$values"
  for record in "${records[@]}"; do
    IFS='|' read -r key value_name data <<<"$record"
    [ -n "$key" ] || continue
    if [ -n "$value_name" ]; then
      "$wine_run" reg add "$key" /v "$value_name" /d "$data" /f >/dev/null
    else
      "$wine_run" reg add "$key" /ve /d "$data" /f >/dev/null
    fi
  done

  status=0
  "$wine_run" "$setup" /S || status=$?
  if [ "$expect" = yes ]; then
    [ "$status" -eq 0 ] || fail "$name: installer exited with $status"
    [ -f "$work/player/Plugins/vis_glowmote.dll" ] || fail "$name: not installed into the recorded folder"
  else
    [ "$status" -ne 0 ] || fail "$name: installer succeeded without knowing the player's folder"
    [ -z "$(ls -A "$work/player/Plugins")" ] || fail "$name: files written"
    ! reg_key_exists "$plugin_key" || fail "$name: uninstall entry written"
    [ ! -e "$work/removed-player" ] || fail "$name: a removed player's folder was made again"
  fi
  echo "$name: ok"
done
