#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End to end: morvax-cli import of a 1,000,000-line genlog file into a fresh copy of the
# supplied database, RUNS times (default 3; this machine's speed drifts by ~15 % over minutes),
# each run printed, then the median run.
# Usage: [RUNS=n] [FORMAT=layout] [COMPRESS=program] bench/import.sh [LINES]
#   FORMAT    genlog's --format: classic (default), precise, iso, short-iso or rfc5424.
#   COMPRESS  gzip, zstd, bzip2, xz, ...: the log is compressed with it (once, before the runs,
#             outside the timing) and the compressed file is imported. Default: none.
# Ends with: lines_per_second=N peak_rss_mb=M   (the median run's figures)
. "$(dirname "$0")/common.sh"
lines=${1:-1000000}
runs=${RUNS:-3}
log=$(genlog_file "$lines" 42)
log=$(compressed_file "$log")
db="$work/import-bench.mdb"
stats="$work/import-time.txt"
results="$work/import-runs.txt"
: >"$results"
for run in $(seq "$runs"); do
  rm -f "$db" "$db-journal"
  "$bin/mkdb" "$db" >/dev/null
  /usr/bin/time -f "%e %M" -o "$stats" "$bin/morvax-cli" --db "$db" import "$log" >"$work/import-out.txt"
  read -r seconds rss_kb <"$stats"
  echo "$seconds $rss_kb" >>"$results"
  awk -v r="$run" -v l="$lines" -v s="$seconds" -v m="$rss_kb" \
    'BEGIN { printf "run %d: seconds=%s lines_per_second=%d peak_rss_mb=%.1f\n", r, s, l / s, m / 1024 }'
done
tail -n 2 "$work/import-out.txt"
sort -n "$results" | awk -v l="$lines" '{ s[NR] = $1; m[NR] = $2 }
  END { i = int((NR + 1) / 2); printf "seconds=%s\nlines_per_second=%d peak_rss_mb=%.1f\n", s[i], l / s[i], m[i] / 1024 }'
