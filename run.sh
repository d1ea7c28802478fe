#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
morvax_install_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/bin/morvax ]; then
  exec build/bin/morvax "$@"
fi
exec build/bin/morvax-cli --help
