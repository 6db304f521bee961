#!/usr/bin/env bash
# check-plugin-deb.sh PLUGIN_DEB RENDER_DEB: reads the Audacious plug-in's Debian package back: its
# files, exactly, with the plug-in in the installed Audacious's Visualization folder; its Depends
# (the player, glowmote-render at the same version for the settings and looks, the libraries);
# that it shares no file with glowmote-render's package; and lintian.
set -uo pipefail
deb=$(realpath "$1")
render_deb=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

package=audacious-plugin-glowmote
version=$(dpkg-deb --field "$deb" Version)
plugin_dir=$(pkg-config --variable=plugin_dir audacious)
expected=(".$plugin_dir/Visualization/glowmote.so" ./usr/share/doc/$package/changelog.gz
          ./usr/share/doc/$package/copyright)
files() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ {print $6}' | sort; }
files "$deb" > files.txt
printf '%s\n' "${expected[@]}" | sort | diff -u - files.txt > files.diff || fail "files: $(cat files.diff)"
files "$render_deb" > render-files.txt
shared=$(comm -12 files.txt render-files.txt)
[ -z "$shared" ] || fail "files in both packages: $shared"

[ "$(dpkg-deb --field "$deb" Package)" = $package ] || fail "Package field"
arch=$(dpkg-deb --field "$deb" Architecture)
[ "$(basename "$deb")" = "${package}_${version}_$arch.deb" ] || fail "file name $(basename "$deb")"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for wanted in "audacious (>= 4.2)" "glowmote-render (= $version)" libaudcore5 libqt5widgets5 libc6; do
  [[ ", $depends" == *", $wanted"* ]] || fail "Depends names no $wanted"
done
# It needs none of glowmote-render's FFmpeg or giflib libraries itself.
[[ $depends == *libav* || $depends == *libgif* ]] && fail "Depends names FFmpeg or giflib: $depends"

dpkg-deb --extract "$deb" root
exports=$(nm -D --defined-only "root$plugin_dir/Visualization/glowmote.so" | awk '$2 ~ /[BDT]/ {print $3}' |
          grep -vE '^_(edata|end|_bss_start)$')
[ "$exports" = aud_plugin_instance ] || fail "exports beyond aud_plugin_instance: $exports"
grep -q '^Files: \*' root/usr/share/doc/$package/copyright || fail "copyright is not machine-readable"
zcat root/usr/share/doc/$package/changelog.gz | head -1 | grep -q "^$package ($version)" ||
  fail "changelog's first entry is not $package $version"

if command -v lintian > /dev/null; then
  lintian --fail-on error "$deb" > lintian.txt 2>&1 || fail "lintian: $(grep '^E:' lintian.txt | head -5)"
  grep -E '^[WE]:' lintian.txt
fi
[ $failures -eq 0 ] && echo "all checks passed" || echo "$failures check(s) failed"
[ $failures -eq 0 ]
