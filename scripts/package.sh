#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from this tree and checks it: build-deb/morvax_VERSION_ARCH.deb.
# The tree is copied first, so the build leaves nothing in the working copy; the tests are not
# built (./test.sh runs them). Ends with lintian (no errors allowed) and desktop-file-validate.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
morvax_install_deps
morvax_install_packages "${MORVAX_PACKAGING_PACKAGES[@]}"

out=build-deb
rm -rf "$out"
mkdir -p "$out/morvax"
tar --exclude='./build*' --exclude=./.git --exclude=./Testing --exclude=./out -cf - . |
  tar -xf - -C "$out/morvax"

(cd "$out/morvax" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" \
   dpkg-buildpackage -b -uc -us --no-sign >../dpkg-buildpackage.log 2>&1) || {
  tail -40 "$out/dpkg-buildpackage.log"
  echo "No se pudo construir el paquete (registro: $out/dpkg-buildpackage.log)" >&2
  exit 1
}

deb=$(ls "$out"/morvax_*.deb)
desktop-file-validate "$out/morvax/packaging/morvax.desktop" >&2
# Errors fail the build; warnings are printed for the record.
lintian --fail-on error "$deb" >&2
echo "$deb"
