#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End to end: morvax-cli import of a 1,000,000-line genlog file into a fresh copy of the
# supplied database. Usage: bench/import.sh [LINES]
# Ends with: lines_per_second=N peak_rss_mb=M
. "$(dirname "$0")/common.sh"
lines=${1:-1000000}
log=$(genlog_file "$lines" 42)
db="$work/import-bench.mdb"
rm -f "$db" "$db-journal"
"$bin/mkdb" "$db" >/dev/null
stats="$work/import-time.txt"
/usr/bin/time -f "%e %M" -o "$stats" "$bin/morvax-cli" --db "$db" import "$log" >"$work/import-out.txt"
tail -n 2 "$work/import-out.txt"
read -r seconds rss_kb <"$stats"
awk -v l="$lines" -v s="$seconds" -v r="$rss_kb" \
  'BEGIN { printf "seconds=%s\nlines_per_second=%d peak_rss_mb=%.1f\n", s, l / s, r / 1024 }'
