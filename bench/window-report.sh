#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The largest report in the report window, under Xvfb, on the database of
# bench/large-report.sh (made first when missing): seconds until the first page shows, the
# longest the program left its event loop unanswered meanwhile, its peak memory, and how fast
# it answers "Cancelar" in the progress window (a second run, stopped after STOP_AFTER seconds,
# default 1).
# Usage: bench/window-report.sh [LINES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lines=${1:-5000000}
"$root/bench/large-report.sh" "$lines" >/dev/null
. "$root/bench/common.sh"
db="$work/large-report-$lines.mdb"
ui=${MORVAX_BENCH_UI_BUILD:-$root/build-bench-ui}
cmake -S "$root" -B "$ui" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$ui" -j"$(nproc)" --target morvax-window-report >/dev/null
# The page writes the report's named query before it opens the window; the command line's
# report does the same.
"$bin/morvax-cli" --db "$db" report users --output "$work/window-report-query.csv" >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" "$ui/bin/morvax-window-report" "$db"
