#!/bin/sh
# cross-shlibdeps.sh LIBDIR ARCH dpkg-shlibdeps-arguments...: dpkg-shlibdeps for a package
# cross-built for ARCH against the cross toolchain's libraries in LIBDIR. Their Debian packages
# (libc6-arm64-cross and the like) give the target's packages with the architecture
# ("libc6:arm64") or their own names ("libgcc-s1-arm64-cross"); the package being made is of
# ARCH itself, so both become the target's plain names (libc6, libgcc-s1), which is what the
# cross packages stand for.
libdir=$1 arch=$2
shift 2
case "${1:-}" in --version | --help) exec dpkg-shlibdeps "$@" ;; esac
out=$(dpkg-shlibdeps "-l$libdir" "$@") || exit
printf '%s\n' "$out" | sed -e "s/:$arch\\b//g" -e "s/-$arch-cross\\b//g"
