#!/usr/bin/env bash
# vishost reads the plug-in's records as a player does.
set -euo pipefail
wine_run=$1 player=$2
cd "$player"
out=$("$wine_run" vishost.exe --report 'Plugins\vis_glowmote.dll' | tr -d '\r')
expected='header.version: 257
header.description: Zib_qwTs gLoWmoTE
module.description: gLoWmoTE
module.latencyMs: 30
module.delayMs: 0
module.spectrumNch: 0
module.waveformNch: 2
getModule(1): null
getModule(-1): null'
if [ "$out" != "$expected" ]; then
  echo "unexpected report:"; echo "$out"; exit 1
fi
