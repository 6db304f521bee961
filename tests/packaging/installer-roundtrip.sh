#!/usr/bin/env bash
# Silent install into a scratch player folder and silent uninstall: the installed files, an
# existing settings file kept with the new default beside it, and exactly the installed files gone.
set -euo pipefail
wine_run=$1 setup=$2 dll=$3 data_dir=$4
source "$(dirname "$0")/installer-common.sh"
[ -f "$setup" ] || fail "no installer at $setup"

work=$(mktemp -d "${TMPDIR:-/tmp}/glowmote-install.XXXXXX")
cleanup() {
  rm -rf "$work"
  reg_delete "$plugin_key"
}
trap cleanup EXIT

# install_and_check NAME USER_SETTINGS: USER_SETTINGS is the text of a glowmote.txt already in the
# player's Plugins folder, or empty for none.
install_and_check() {
  local name=$1 user_settings=$2
  local player=$work/$name plugins=$work/$name/Plugins
  mkdir -p "$plugins"
  : >"$player/winamp.exe"
  echo "another plug-in" >"$plugins/vis_other.dll"
  if [ -n "$user_settings" ]; then
    printf '%s' "$user_settings" >"$work/$name.settings"
    cp "$work/$name.settings" "$plugins/glowmote.txt"
  fi
  local before
  before=$(snapshot "$player")
  local windows_player
  windows_player=$(windows_path "$player")

  "$wine_run" "$setup" /S "/D=$windows_player" || fail "$name: installer exited with $?"

  cmp -s "$dll" "$plugins/vis_glowmote.dll" || fail "$name: vis_glowmote.dll missing or different"
  cmp -s "$data_dir/glowmote-readme.txt" "$plugins/glowmote-readme.txt" ||
    fail "$name: glowmote-readme.txt missing or different"
  [ -f "$plugins/uninstall-glowmote.exe" ] || fail "$name: no uninstaller"
  if [ -n "$user_settings" ]; then
    cmp -s "$work/$name.settings" "$plugins/glowmote.txt" || fail "$name: the user's glowmote.txt was changed"
    cmp -s "$data_dir/glowmote.txt" "$plugins/glowmote.txt.default" ||
      fail "$name: glowmote.txt.default missing or different"
  else
    cmp -s "$data_dir/glowmote.txt" "$plugins/glowmote.txt" || fail "$name: glowmote.txt missing or different"
    [ ! -e "$plugins/glowmote.txt.default" ] || fail "$name: glowmote.txt.default without a user's file"
  fi
  [ "$(cat "$plugins/vis_other.dll")" = "another plug-in" ] || fail "$name: another plug-in was touched"
  [ "$(reg_value "$plugin_key" InstallLocation)" = "$windows_player" ] ||
    fail "$name: uninstall entry does not name $windows_player"

  run_uninstaller_and_wait "$plugins/uninstall-glowmote.exe"

  # Of what the installer wrote only glowmote.txt may remain: it is the user's settings now.
  if [ -z "$user_settings" ]; then
    cmp -s "$data_dir/glowmote.txt" "$plugins/glowmote.txt" || fail "$name: glowmote.txt not kept"
    rm "$plugins/glowmote.txt"
  fi
  local after
  after=$(snapshot "$player")
  [ "$after" = "$before" ] || fail "$name: player folder after uninstalling:
$after
before installing:
$before"
  ! reg_key_exists "$plugin_key" || fail "$name: uninstall entry left in the registry"
  echo "$name: ok"
}

install_and_check fresh-player ""
install_and_check player-with-settings $'0.5\n2\n1.4\n1\n0\n0.1\n1\n'
