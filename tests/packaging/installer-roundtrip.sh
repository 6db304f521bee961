#!/usr/bin/env bash
# Silent install into a scratch player folder and silent uninstall: the installed files (what the
# release zip holds, from the same staged copies), the page's Start-menu entry, an existing
# settings file kept with the new default beside it, and exactly the installed files gone.
set -euo pipefail
wine_run=$1 setup=$2 dll=$3 data_dir=$4 stage=$5 page=${6:-}
source "$(dirname "$0")/installer-common.sh"
[ -f "$setup" ] || fail "no installer at $setup"
shortcut=$(start_menu_programs)/'gLoWmoTE Studio.lnk'

work=$(mktemp -d "${TMPDIR:-/tmp}/glowmote-install.XXXXXX")
cleanup() {
  rm -rf "$work"
  rm -f "$shortcut"
  reg_delete "$plugin_key"
}
trap cleanup EXIT

# install_and_check NAME USER_SETTINGS: USER_SETTINGS is the text of a glowmote.txt already in the
# player's Plugins folder, or empty for none; with one, the user also has a look of their own.
install_and_check() {
  local name=$1 user_settings=$2
  local player=$work/$name plugins=$work/$name/Plugins
  mkdir -p "$plugins"
  : >"$player/winamp.exe"
  echo "another plug-in" >"$plugins/vis_other.dll"
  if [ -n "$user_settings" ]; then
    printf '%s' "$user_settings" >"$work/$name.settings"
    cp "$work/$name.settings" "$plugins/glowmote.txt"
    mkdir "$plugins/glowmote-looks"
    cp "$work/$name.settings" "$plugins/glowmote-looks/mine.txt"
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
  for file in glowmote-install.txt glowmote-LICENSE.txt; do
    cmp -s "$stage/$file" "$plugins/$file" || fail "$name: $file missing or different"
  done
  local look
  for look in "$data_dir"/looks/*.txt; do
    cmp -s "$look" "$plugins/glowmote-looks/${look##*/}" ||
      fail "$name: glowmote-looks/${look##*/} missing or different"
  done
  if [ -n "$page" ]; then
    cmp -s "$page" "$plugins/glowmote-studio.html" || fail "$name: glowmote-studio.html missing or different"
    [ -f "$shortcut" ] || fail "$name: no Start-menu entry at $shortcut"
    shortcut_names "$shortcut" "$(windows_path "$plugins/glowmote-studio.html")" ||
      fail "$name: the Start-menu entry does not open the installed page"
  else
    [ ! -e "$plugins/glowmote-studio.html" ] && [ ! -e "$shortcut" ] ||
      fail "$name: a page or Start-menu entry from a build without the page"
  fi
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
  [ -z "$user_settings" ] && [ -e "$plugins/glowmote-looks" ] && fail "$name: glowmote-looks left behind"
  [ ! -e "$shortcut" ] || fail "$name: Start-menu entry left behind"
  ! reg_key_exists "$plugin_key" || fail "$name: uninstall entry left in the registry"
  echo "$name: ok"
}

install_and_check fresh-player ""
install_and_check player-with-settings $'0.5\n2\n1.4\n1\n0\n0.1\n1\n'
