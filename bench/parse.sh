#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Parsing and message assembly over a 1,000,000-line genlog file, no database.
# Usage: [FORMAT=layout] [COMPRESS=program] bench/parse.sh [LINES]
#   FORMAT    genlog's --format: classic (default), precise, iso, short-iso or rfc5424.
#   COMPRESS  gzip, zstd, bzip2, xz, ...: bench_parse reads the log compressed with it (made
#             once, outside the timing). Default: none.
# Ends with: lines_per_second=N peak_rss_mb=M
. "$(dirname "$0")/common.sh"
log=$(genlog_file "${1:-1000000}" 42)
log=$(compressed_file "$log")
"$bin/bench_parse" "$log"
