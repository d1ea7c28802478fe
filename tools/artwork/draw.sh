#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Redraws the pictures in resources/pictures/ (splash, about picture, icon) under Xvfb.
# Needs a configured build folder (default: build): ./tools/artwork/draw.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target morvax-drawpictures
xvfb-run -a "$build/bin/morvax-drawpictures" resources/pictures
ls -l resources/pictures
