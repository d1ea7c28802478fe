#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything and runs every test through CTest.
# With CI=true the core tests also run under AddressSanitizer + UBSan, and warnings are errors.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
morvax_install_deps
morvax_install_spanish_locale

jobs=$(nproc)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

if [ "${CI:-}" = "true" ]; then
  # Every C++ file of the repository as .clang-format lays it out.
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVAX_SANITIZE=ON -DMORVAX_CORE_ONLY=ON \
        -DMORVAX_WERROR=ON >/dev/null
  cmake --build build-asan -j"$jobs"
  ctest --test-dir build-asan -L core -j"$jobs" --output-on-failure
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVAX_WERROR="$werror" >/dev/null
cmake --build build -j"$jobs"
# The window tests (label gui) need a display: the whole run goes under a virtual one.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build -j"$jobs" --output-on-failure

# The Debian package: built from this tree, checked by lintian, unpacked and used as a user would.
if [ "${CI:-}" = "true" ] || [ "${MORVAX_PACKAGE_TEST:-}" = "1" ]; then
  deb=$(scripts/package.sh | tail -1)
  tests/package/check-package.sh "$deb"
fi
