#!/usr/bin/env bash
# The fountain window in vishost: particles over black on the run's display and on 16- and 8-bit
# desktops, the error box plus an empty control when DirectDraw cannot be loaded, and the window
# scaled with a larger system font.
# Usage: vishost-window.sh WINE_RUN PLAYER_DIR PLUG_DIALOG_TEST_EXE WINEPREFIX_INIT BUILD_DIR
#                          XVFB_START
set -uo pipefail
wine_run=$1 player=$2 dialog_test=$3 prefix_init=$4 build=$5 xvfb_start=$6
work=$(mktemp -d)
# The prefixes of their own are run with wine itself, in the same locale as wine-run gives.
export LC_ALL=C.UTF-8
xvfb_pid=
wine_prefix=
# Ends this script's own Xvfb and the Wine session of its own prefix.
stop_display() {
  if [ -n "$wine_prefix" ]; then
    WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null
    wine_prefix=
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
}
trap 'stop_display; rm -rf "$work"' EXIT
cd "$player"
fail=0
plugin='Plugins\vis_glowmote.dll'

# The client area without the frame: the middle of the window's picture.
client() { convert "$1" -gravity center -crop 380x260+0+8 +repage "$2"; }
# Share of pixels brighter than a level (per cent of full scale).
share() { convert "$1" -colorspace gray -threshold "$2%" -format '%[fx:mean]' info:; }

check_fountain() { # check_fountain NAME PNG
  local name=$1 png=$2
  if [ ! -s "$png" ]; then
    echo "$name: no screenshot"; fail=1; return
  fi
  client "$png" "$work/client.png"
  local lit bright
  lit=$(share "$work/client.png" 2)
  bright=$(share "$work/client.png" 40)
  # Glowing particles over black: some bright pixels, most of the area black.
  if ! awk -v l="$lit" -v b="$bright" 'BEGIN { exit !(b * 98800 >= 20 && l < 0.6) }'; then
    echo "$name: not a fountain over black (lit $lit, bright $bright)"; fail=1
  fi
}

# 1. The fountain on the run's display.
"$wine_run" vishost.exe --mute --seconds 3 --screenshot "$work/fountain.png" --at 2 "$plugin" \
  >"$work/out.txt" 2>&1 || { echo "vishost failed: $(cat "$work/out.txt")"; fail=1; }
check_fountain "default desktop" "$work/fountain.png"

# 2. Without DirectDraw: the box during Init, Init returns 0, the control stays button face.
WINEDLLOVERRIDES=ddraw=d "$wine_run" vishost.exe --mute --seconds 2 --dismiss-dialogs \
  --screenshot "$work/empty.png" --at 1.5 "$plugin" >"$work/out.txt" 2>&1
out=$(tr -d '\r' <"$work/out.txt")
grep -q 'dialog: .*text="DDraw.dll not loaded\." icon=yes' <<<"$out" ||
  { echo "no DDraw.dll error box: $out"; fail=1; }
grep -q '^init: 0$' <<<"$out" || { echo "Init did not return 0: $out"; fail=1; }
if [ -s "$work/empty.png" ]; then
  client "$work/empty.png" "$work/client.png"
  read -r colours colour < <(convert "$work/client.png" -format '%k %[pixel:p{0,0}]\n' info:)
  if [ "$colours" != 1 ] || [ "$colour" = "srgb(0,0,0)" ] || [ "$colour" = "black" ]; then
    echo "control without DirectDraw is not one button-face colour: $colours colours, $colour"
    fail=1
  fi
else
  echo "no screenshot without DirectDraw"; fail=1
fi

# 3. 16-bit (5-6-5) and 8-bit (palette) desktops, each with a display and a prefix of its own, so
# that its Wine session sees only that display.
run_on_depth() { # run_on_depth BITS
  local bits=$1 display= prefix=$build/wineprefix-depth$1
  # A display that already takes connections: Wine gives up on one that is still starting.
  read -r display xvfb_pid < <("$xvfb_start" "$bits" 100) || display=
  if [ -z "$display" ]; then
    echo "no display for the $bits-bit desktop"; fail=1; return
  fi
  wine_prefix=$prefix
  "$prefix_init" "$prefix"
  local run=(env DISPLAY="$display" WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all wine)
  "${run[@]}" "$dialog_test" --gtest_brief=1 \
    --gtest_filter='PlugDialog.DrawingSurfaceHasTheDesktopFormat:PlugDialog.PresentShows*:Steps/*' \
    >"$work/out.txt" 2>&1 || { echo "$bits-bit desktop: $(cat "$work/out.txt")"; fail=1; }
  "${run[@]}" vishost.exe --mute --seconds 3 --screenshot "$work/fountain$bits.png" --at 2 "$plugin" \
    >"$work/out.txt" 2>&1 || { echo "vishost on $bits bits: $(cat "$work/out.txt")"; fail=1; }
  check_fountain "$bits-bit desktop" "$work/fountain$bits.png"
  stop_display
}
run_on_depth 16
run_on_depth 8

# 4. At 120 pixels per inch the window's font is taller, and the client area grows with it in
# proportion; the fountain still shows.
wine_prefix=$build/wineprefix-dpi120
if [ ! -f "$wine_prefix/.glowmote-dpi120" ]; then
  "$prefix_init" "$wine_prefix"
  WINEPREFIX=$wine_prefix WINEDEBUG=-all wine reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
  WINEPREFIX=$wine_prefix wineserver -w
  touch "$wine_prefix/.glowmote-dpi120"
fi
WINEPREFIX=$wine_prefix WINEARCH=win32 WINEDEBUG=-all wine vishost.exe --mute --seconds 3 --window-info \
  --screenshot "$work/fountain120.png" --at 2 "$plugin" >"$work/out.txt" 2>&1
out=$(tr -d '\r' <"$work/out.txt")
if [[ $out =~ client=([0-9]+)x([0-9]+) ]]; then
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
  d=$((w * 3 - h * 4))
  if [ "$w" -le 400 ] || [ "${d#-}" -gt 4 ]; then
    echo "120 dpi: client ${w}x$h is not 400x300 scaled up in proportion"; fail=1
  fi
else
  echo "120 dpi: no window info: $out"; fail=1
fi
check_fountain "120 dpi" "$work/fountain120.png"
stop_display

exit $fail
