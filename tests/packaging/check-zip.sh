#!/usr/bin/env bash
# The release zip holds exactly the plug-in, its two data files, the licence and the readme, flat,
# glowmote-studio.html when the build has the page, and the ready looks in glowmote-looks/; the
# files are the ones staged for release. Every name in it carries the plug-in's, and the readme
# names the plug-in as the player lists it (the header's description in PLUG_MODULE_SOURCE).
set -euo pipefail
zip=$1 dll=$2 data_dir=$3 version=$4 plug_module_source=$5 page=${6:-}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -f "$zip" ] || fail "no zip at $zip"
names=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
expected="glowmote-LICENSE.txt glowmote-install.txt glowmote-readme.txt glowmote.txt vis_glowmote.dll "
[ -n "$page" ] && expected="glowmote-LICENSE.txt glowmote-install.txt glowmote-readme.txt glowmote-studio.html glowmote.txt vis_glowmote.dll "
# The ready looks lie in a folder; the names are sorted as the zip's are.
looks=$(cd "$data_dir/looks" && ls -- *.txt 2>/dev/null | sed 's|^|glowmote-looks/|' | tr '\n' ' ') || true
[ -n "$looks" ] || fail "no looks in $data_dir/looks"
expected=$(tr ' ' '\n' <<<"$expected$looks" | sed '/^$/d' | sort | tr '\n' ' ')
[ "$names" = "$expected" ] || fail "zip holds: $names"
for look in $looks; do
  unzip -p "$zip" "$look" | cmp -s - "$data_dir/looks/${look#glowmote-looks/}" || fail "$look differs from $data_dir/looks"
done
if [ -n "$page" ]; then
  unzip -p "$zip" glowmote-studio.html | cmp -s - "$page" || fail "glowmote-studio.html differs from $page"
fi
unzip -p "$zip" vis_glowmote.dll | cmp -s - "$dll" || fail "vis_glowmote.dll differs from the built one"
for file in glowmote.txt glowmote-readme.txt; do
  unzip -p "$zip" "$file" | cmp -s - "$data_dir/$file" || fail "$file differs from $data_dir/$file"
done
unzip -p "$zip" glowmote-LICENSE.txt | grep -q 'Copyright (c) the gLoWmoTE developers' ||
  fail "glowmote-LICENSE.txt lacks the copyright line"
readme=$(unzip -p "$zip" glowmote-install.txt)
grep -q "gLoWmoTE $version" <<<"$readme" || fail "glowmote-install.txt does not name version $version"
listed=$(sed -n 's/^winampVisHeader Header = {0x101, "\([^"]*\)".*/\1/p' "$plug_module_source")
[ -n "$listed" ] || fail "no header description in $plug_module_source"
grep -qF "\"$listed\"" <<<"$readme" || fail "glowmote-install.txt does not say the player lists \"$listed\""
grep -q 'LICENSE\b' <<<"$(sed 's/glowmote-LICENSE.txt//g' <<<"$readme")" &&
  fail "glowmote-install.txt names a LICENSE file the zip does not hold"
echo "zip ok: $names"
