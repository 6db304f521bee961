#!/usr/bin/env bash
# Config shows the about box: titled with the host's name, the about text, no icon.
set -euo pipefail
wine_run=$1 player=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A host whose file name has capitals and several dots: the title is cut at the first dot.
cp "$player/vishost.exe" "$work/MyPLAYER.Test.exe"
cd "$work"
out=$(timeout 60 "$wine_run" MyPLAYER.Test.exe --config --dismiss-dialogs "$player/Plugins/vis_glowmote.dll" | tr -d '\r')
expected='dialog: title="Myplayer" text="gLoWmoTE is made by zIb (zib@example.invalid) and grew from the visualization plug-in template by its author (template-author@example.invalid).To configure this Plugin use the file \"glowmote.txt\".See glowmote-readme.txt for detail!" icon=no'
if [ "$out" != "$expected" ]; then
  echo "unexpected output:"; echo "$out"; exit 1
fi
