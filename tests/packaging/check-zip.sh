#!/usr/bin/env bash
# The release zip holds exactly the plug-in, its two data files, the licence and the readme, flat,
# glowmote-studio.html when the build has the page, and the ready looks in glowmote-looks/; the
# files are the ones staged for release.
set -euo pipefail
zip=$1 dll=$2 data_dir=$3 version=$4 page=${5:-}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -f "$zip" ] || fail "no zip at $zip"
names=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
expected="LICENSE README.txt glowmote-readme.txt glowmote.txt vis_glowmote.dll "
[ -n "$page" ] && expected="LICENSE README.txt glowmote-readme.txt glowmote-studio.html glowmote.txt vis_glowmote.dll "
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
unzip -p "$zip" LICENSE | grep -q 'Copyright (c) the gLoWmoTE developers' || fail "LICENSE lacks the copyright line"
unzip -p "$zip" README.txt | grep -q "gLoWmoTE $version" || fail "README.txt does not name version $version"
echo "zip ok: $names"
