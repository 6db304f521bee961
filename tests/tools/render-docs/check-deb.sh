#!/usr/bin/env bash
# check-deb.sh DEB RUN DATA_DIR PAGE [MODULE]: reads the Debian package of glowmote-render back: its
# files, its fields, the manual page against the program's --help, the bash completion, and
# lintian. RUN runs a program of the package's processor ("" natively); PAGE is the web tree's
# page, which the package holds when it exists; MODULE, the FFmpeg module's path in the package
# in a build with FFmpeg.
set -uo pipefail
deb=$(realpath "$1")
runner=()
[ -n "$2" ] && runner=("$2")
data=$(realpath "$3")
page=${4:+$(realpath "$4")}
module=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The files, exactly, with the shipped text files as they are in the tree.
expected=(./usr/bin/glowmote-render ./usr/share/bash-completion/completions/glowmote-render
          ./usr/share/doc/glowmote-render/changelog.gz ./usr/share/doc/glowmote-render/copyright
          ./usr/share/glowmote/glowmote-readme.txt ./usr/share/glowmote/glowmote.txt
          ./usr/share/man/man1/glowmote-render.1.gz)
[ -n "$page" ] && [ -f "$page" ] && expected+=(./usr/share/glowmote/glowmote-studio.html)
[ -n "$module" ] && expected+=("./$module")
looks=()
for look in "$data"/looks/*.txt; do
  looks+=("looks/$(basename "$look")")
  expected+=("./usr/share/glowmote/looks/$(basename "$look")")
done
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort > files.txt
printf '%s\n' "${expected[@]}" | sort | diff -u - files.txt > files.diff || fail "files: $(cat files.diff)"
dpkg-deb --extract "$deb" root
for f in glowmote.txt glowmote-readme.txt "${looks[@]}"; do
  cmp -s "$data/$f" "root/usr/share/glowmote/$f" || fail "$f is not the tree's"
done
[ -n "$page" ] && [ -f "$page" ] && { cmp -s "$page" root/usr/share/glowmote/glowmote-studio.html ||
  fail "the page is not the web tree's"; }
grep -q '^Files: \*' root/usr/share/doc/glowmote-render/copyright || fail "copyright is not machine-readable"
zcat root/usr/share/doc/glowmote-render/changelog.gz | head -1 |
  grep -q "^glowmote-render ($(dpkg-deb --field "$deb" Version))" || fail "changelog's first entry is not this version"

# The fields: the name, the file's architecture, and Depends naming the libraries it links.
[ "$(dpkg-deb --field "$deb" Package)" = glowmote-render ] || fail "Package field"
arch=$(dpkg-deb --field "$deb" Architecture)
[[ $(basename "$deb") == glowmote-render_*_"$arch".deb ]] || fail "file name $(basename "$deb") for $arch"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
libraries=(libc6 libstdc++6)
# A build with FFmpeg and giflib links them; the help says when it lacks them.
"${runner[@]}" root/usr/bin/glowmote-render --help > help.txt 2>&1 || fail "the packaged program's --help exited $?"
audio_files="a.wav b.FLAC c.mp4 sub "
if grep -q "cannot write videos" help.txt; then
  audio_files="a.wav sub " # it reads WAV files only
else
  libraries+=(libavformat libavcodec libswresample libavutil libgif libharfbuzz libfreetype
              libfontconfig libfribidi fonts-dejavu-core)
fi
for library in "${libraries[@]}"; do
  [[ ", $depends" == *", $library"* ]] || fail "Depends names no $library: $depends"
done
# The packaged program finds the packaged module.
if [ -n "$module" ]; then
  "${runner[@]}" root/usr/bin/glowmote-render --frames 2 --video packaged.mp4 --quiet ||
    fail "the packaged program's video run exited $?"
fi

# The manual page lists exactly the options of --help, in its OPTIONS section, mentions no other,
# and has the exit codes and the examples; groff finds nothing to warn about in it.
options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }
grep -E '^  --' help.txt | awk '{print $1}' | sort -u > help-options.txt
options < help.txt > help-mentions.txt
zcat root/usr/share/man/man1/glowmote-render.1.gz > page.1
sed 's/\\-/-/g' page.1 > page.txt
grep -A1 '^\.TP' page.txt | grep -E '^\.BI? "?--' | options > page-options.txt
diff -u help-options.txt page-options.txt > options.diff || fail "options of the page and --help: $(cat options.diff)"
options < page.txt | comm -23 - help-mentions.txt > stray.txt
[ -s stray.txt ] && fail "the page mentions options --help does not: $(tr '\n' ' ' < stray.txt)"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' EXAMPLES; do
  grep -qx "\.SH \"\?$section\"\?" page.1 || fail "no $section section"
done
for code in 0 1 2 3; do
  sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' page.1 | grep -qx "\.B $code" || fail "EXIT STATUS lacks $code"
done
sed -n '/^\.SH EXAMPLES/,/^\.SH/p' page.txt | grep -q '^glowmote-render --audio song.flac --video song.mp4' ||
  fail "EXAMPLES lack the README's first example"
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l page.1 2>warnings.txt > /dev/null || fail "man -l exited $?"
[ -s warnings.txt ] && fail "groff warns: $(head -3 warnings.txt)"

# The completion: the options after nothing or a dash, and after a value's option what it takes.
mkdir -p songs/sub && touch songs/a.wav songs/b.FLAC songs/c.mp4 songs/d.gif songs/e.txt songs/f.bmp songs/g.png
complete_words() { # WORD... (the last one, maybe empty, being completed), run in songs/
  (cd songs && bash -c '
    source "$1"; shift
    COMP_WORDS=(glowmote-render "$@"); COMP_CWORD=$#
    _glowmote_render
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$work/root/usr/share/bash-completion/completions/glowmote-render" "$@")
}
all_options="$(tr '\n' ' ' < help-options.txt)"
# Each case: the words before, the word being completed, what is offered.
while IFS='|' read -r before current want; do
  read -ra words <<< "$before"
  got=$(complete_words "${words[@]}" "$current")
  [ "$got" = "$want" ] || fail "completing '$before' '$current': '$got', expected '$want'"
done <<CASES
|--|$all_options
|--vi|--video --video-bitrate --video-fit --video-scale --video-size 
--video-size|v|vertical 
--video-fit||fill whole 
--quality|s|small standard 
--background||g.png sub 
--audio||$audio_files
--wav||$audio_files
--video||c.mp4 sub 
--gif||d.gif sub 
--settings||e.txt sub 
--explain-settings|e|e.txt 
--sheet||f.bmp sub 
--out||sub 
--out|s|sub 
--format|rgb5|rgb555 rgb565 
--fps|| 
--audio =||$audio_files
--audio|=|$audio_files
--audio a.wav|--g|--gif 
CASES

# lintian: no error (its warnings are listed, if any).
if command -v lintian > /dev/null; then
  lintian --fail-on error "$deb" > lintian.txt 2>&1 || fail "lintian: $(grep '^E:' lintian.txt | head -5)"
  grep -E '^[WE]:' lintian.txt
fi

[ $failures -eq 0 ] && echo "all checks passed" || echo "$failures check(s) failed"
[ $failures -eq 0 ]
