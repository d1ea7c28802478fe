#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Parsing and message assembly over a 1,000,000-line genlog file, no database.
# Usage: bench/parse.sh [LINES]   Ends with: lines_per_second=N peak_rss_mb=M
. "$(dirname "$0")/common.sh"
log=$(genlog_file "${1:-1000000}" 42)
"$bin/bench_parse" "$log"
