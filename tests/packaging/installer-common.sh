# Helpers shared by the installer tests; sourced, with $wine_run set to the tree's wine-run.

# Wine mirrors every shortcut made in its Start menu into this machine's desktop menus; the tests'
# shortcuts stay inside the prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

readonly plugin_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\gLoWmoTE'
readonly player_user_key='HKCU\Software\Winamp'
readonly player_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

windows_path() {
  "$wine_run" winepath -w "$1" | tr -d '\r'
}

# reg_value KEY NAME: the value's data, or nothing when the key or value is missing.
reg_value() {
  local out
  out=$("$wine_run" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || return 0
  sed -n "s/^ *$2 *REG_[A-Z_]* *//p" <<<"$out"
}

# The Start menu's programs folder of all users, as a Unix path.
start_menu_programs() {
  local data
  data=$("$wine_run" cmd /c 'echo %ProgramData%' | tr -d '\r')
  "$wine_run" winepath -u "$data\Microsoft\Windows\Start Menu\Programs" | tr -d '\r'
}

# shortcut_names LNK PATH: whether the shortcut's target is PATH (a shell link holds its target
# as 8-bit text, and as UTF-16 text too where it is not plain ASCII).
shortcut_names() {
  local target=${2,,}
  strings -n 8 "$1" | tr '[:upper:]' '[:lower:]' | grep -qxF "$target" ||
    strings -n 8 -e l "$1" | tr '[:upper:]' '[:lower:]' | grep -qxF "$target"
}

reg_key_exists() {
  "$wine_run" reg query "$1" >/dev/null 2>&1
}

reg_delete() {
  "$wine_run" reg delete "$1" /f >/dev/null 2>&1 || true
}

# Every file below a folder with its checksum, for comparing a folder before and after.
snapshot() {
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha1sum)
}

# The uninstaller copies itself to a temporary folder, starts the copy and returns at once; the
# copy deletes the original last, so its disappearance marks the end.
run_uninstaller_and_wait() {
  local uninstaller=$1
  "$wine_run" "$uninstaller" /S || fail "uninstaller exited with $?"
  local waited=0
  while [ -e "$uninstaller" ]; do
    [ "$waited" -ge 600 ] && fail "uninstaller still there after 60 s"
    sleep 0.1
    waited=$((waited + 1))
  done
}
