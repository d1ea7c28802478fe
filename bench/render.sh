#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reports to PDF through the print engine, query included:
#   the users report (one row per message) over 100,000 messages — target at most 5 s;
#   the domains report over 1,000,000 stored messages — target at most 1.5 s.
# The databases are made once in the work folder and reused. Usage: bench/render.sh
# The largest report (a million messages and more, one row each): bench/large-report.sh.
. "$(dirname "$0")/common.sh"
cmake --build "$build" -j"$(nproc)" --target bench_render >/dev/null
"$bin/bench_render" users "$work/render-users-100k.mdb" 100000 "$work/render-users.pdf"
echo "pages=$(pdfinfo "$work/render-users.pdf" | awk '/^Pages:/ {print $2}')"
"$bin/bench_render" aggregate "$work/render-aggregate-1m.mdb" 1000000 "$work/render-aggregate.pdf"
echo "pages=$(pdfinfo "$work/render-aggregate.pdf" | awk '/^Pages:/ {print $2}')"
