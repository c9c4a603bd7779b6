#!/usr/bin/env bash
# Builds the Debian package as Debian builds its own: the programs only, with the
# distribution's hardening flags (dpkg-buildflags), stripped, their debug symbols in a
# separate -dbgsym package. Writes build-package/vornel_VERSION_ARCH.deb and .ddeb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
rm -f "$build"/vornel_*.deb "$build"/vornel-dbgsym_*.ddeb
if ! cmake --build "$build" --target package >"$build/package.log" 2>&1; then
  cat "$build/package.log" >&2
  exit 1
fi

# CPack lists its build folder's paths in the -dbgsym package's md5sums and gives it no
# documentation: repack it as dh_strip would, sums of its own files and its documentation
# a link to the package it belongs to.
ddeb=$(echo "$build"/vornel-dbgsym_*.ddeb)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -R "$ddeb" "$tree"
(cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
install -d "$tree/usr/share/doc"
ln -s vornel "$tree/usr/share/doc/vornel-dbgsym"
dpkg-deb --root-owner-group -Zxz --build "$tree" "$ddeb" >/dev/null
ls "$build"/vornel_*.deb "$ddeb"
