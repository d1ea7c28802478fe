#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Saves PNG pictures of the program's windows under Xvfb with the openbox window manager: the
# splash, the main window with each page (the import page during and after a run over a
# generated log of 300,000 lines), a report window with the domains report of that log, and
# the help window.
#   tools/screenshots.sh [OUTPUT-FOLDER]      (default: screenshots; BUILD=build-dir)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
out=$(realpath -m "${1:-screenshots}")
cmake --build "$build" --target morvax-screenshots genlog
log=$(mktemp --suffix=.log)
trap 'rm -f "$log"' EXIT
"$build/bin/genlog" --lines 300000 --seed 11 --output "$log" >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
  'if command -v openbox >/dev/null; then openbox & sleep 1; fi; exec "$@"' sh \
  "$build/bin/morvax-screenshots" "$out" "$log"
