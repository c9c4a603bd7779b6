#!/usr/bin/env bash
# Builds the Debian packages as Debian builds its own: the programs only, with the
# distribution's hardening flags (dpkg-buildflags), stripped, their debug symbols in
# separate -dbgsym packages. Writes into build-package/ vornel-batch_VERSION_ARCH.deb (the
# console program and the units), vornel_VERSION_ARCH.deb (the window) and their
# PACKAGE-dbgsym_VERSION_ARCH.ddeb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
rm -f "$build"/vornel*.deb "$build"/vornel*.ddeb
if ! cmake --build "$build" --target package >"$build/package.log" 2>&1; then
  cat "$build/package.log" >&2
  exit 1
fi

# CPack lists its build folder's paths in a -dbgsym package's md5sums and gives it no
# documentation: repack each as dh_strip would, sums of its own files and its documentation
# a link to the package it belongs to.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for ddeb in "$build"/vornel*-dbgsym_*.ddeb; do
  package=$(dpkg-deb -f "$ddeb" Package)
  rm -rf "$tree" && mkdir "$tree"
  dpkg-deb -R "$ddeb" "$tree"
  (cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  install -d "$tree/usr/share/doc"
  ln -s "${package%-dbgsym}" "$tree/usr/share/doc/$package"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$ddeb" >/dev/null
done
ls "$build"/vornel*.deb "$build"/vornel*.ddeb
