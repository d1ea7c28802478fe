#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Report statements on a large database: genlog output (four files of LINES lines, about a
# million messages in all) imported with morvax-cli into a fresh copy of the supplied database,
# the organisation's domains set as local, then bench_reports. The database is kept between
# runs. Usage: bench/reports.sh [LINES]   (default 1000000 per file)
# Ends with: slowest_statement_seconds=S slowest_with_values_read=V init_date_range_seconds=T
# (statement: the rows ready to read; with values: every value of every row read as well).
# Each view is then read by SQLite as well (sqlite_seconds, speedup = SQLite / plan with values
# read); MORVAX_BENCH_COMPARE=0 skips that, MORVAX_DIRECT_QUERIES=0 times SQLite alone.
. "$(dirname "$0")/common.sh"
cmake --build "$build" -j"$(nproc)" --target bench_reports >/dev/null
lines=${1:-1000000}
db="$work/reports-bench-$lines.mdb"
if [ ! -f "$db" ]; then
  rm -f "$db.building" "$db.building-journal"
  "$bin/mkdb" "$db.building" >/dev/null
  logs=()
  for seed in 11 12 13 14; do
    logs+=("$(genlog_file "$lines" "$seed")")
  done
  "$bin/morvax-cli" --db "$db.building" import "${logs[@]}" | tail -n 2
  "$bin/morvax-cli" --db "$db.building" local-domains --set \
    ejemplo.cu correo.ejemplo.cu ventas.ejemplo.cu ejemplo.com.cu
  mv "$db.building" "$db"
fi
"$bin/bench_reports" "$db"
