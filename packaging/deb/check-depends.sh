#!/usr/bin/env bash
# check-depends.sh DEB: resolves the package's Depends against Debian's own packages of its
# architecture (the machine's apt sources, in a private apt state, as on an empty system of that
# architecture) and shows what apt would install: for a cross-built package, the check that the
# names and versions it declares are those of the target's Debian packages. Needs Debian's archive.
set -euo pipefail
[ $# -eq 1 ] || { sed -n '2,5p' "$0" >&2; exit 64; }
deb=$(realpath "$1")
arch=$(dpkg-deb --field "$deb" Architecture)
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
chmod 755 "$state" # apt downloads as its own user
mkdir -p "$state/lists/partial" "$state/archives/partial"
: > "$state/status"
apt_options=(-o "Dir::State::Lists=$state/lists" -o "Dir::State::status=$state/status"
             -o "Dir::Cache::archives=$state/archives" -o "Dir::Cache::pkgcache=$state/pkgcache.bin"
             -o "Dir::Cache::srcpkgcache=$state/srcpkgcache.bin" -o "APT::Architecture=$arch"
             -o "APT::Architectures::=$arch" -o "Debug::NoLocking=1")
apt-get "${apt_options[@]}" -qq update
echo "Depends: $(dpkg-deb --field "$deb" Depends)"
# Simulated, on an empty system: every dependency must come from the archive.
apt-get "${apt_options[@]}" -s --no-install-recommends install "$deb" | grep '^Inst '
