#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The largest report: "morvax-cli report users" (one row per message and recipient) over the
# database of a 5,000,000-line generated log (about 1.3 M messages, 2.2 M recipient rows), made
# once and kept. In one run: time and peak memory of the CSV on standard output, the CSV file
# and the PDF, beside the sqlcipher shell dumping the emails x rcpts join as CSV.
# Usage: bench/large-report.sh [LINES]
. "$(dirname "$0")/common.sh"
lines=${1:-5000000}
if ! command -v sqlcipher >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sqlcipher >/dev/null
fi
db="$work/large-report-$lines.mdb"
if [ ! -f "$db" ]; then
  log=$(genlog_file "$lines" 42)
  rm -f "$db.part"
  "$bin/mkdb" "$db.part" >/dev/null
  "$bin/morvax-cli" --db "$db.part" import "$log" >/dev/null
  "$bin/morvax-cli" --db "$db.part" local-domains --set ejemplo.cu correo.ejemplo.cu \
    ventas.ejemplo.cu >/dev/null
  mv "$db.part" "$db"
fi
key=$(grep -o 'PWD=[A-Za-z0-9][A-Za-z0-9]*' "$root/store/ConnectString.h" | head -1 | cut -d= -f2)
stats="$work/large-report-time.txt"

# measure NAME COMMAND...: runs it once, stdout to a file, and prints its time and peak memory.
measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %M" -o "$stats" "$@" >"$work/large-report-stdout.txt"
  read -r seconds rss_kb <"$stats"
  awk -v n="$name" -v s="$seconds" -v m="$rss_kb" \
    'BEGIN { printf "%-12s seconds=%s peak_rss_mb=%.1f\n", n, s, m / 1024 }'
}

printf "PRAGMA key = '%s';\nPRAGMA cipher_page_size = 4096;\n.headers on\n.mode csv\n%s\n" \
  "$key" "SELECT emails.*, rcpts.* FROM emails INNER JOIN rcpts ON emails.email_id = rcpts.email_id;" \
  >"$work/large-report-dump.sql"
measure shell_dump sh -c "sqlcipher '$db' < '$work/large-report-dump.sql'"
echo "rows=$(($(wc -l <"$work/large-report-stdout.txt") - 1))"
measure stdout_csv "$bin/morvax-cli" --db "$db" report users
measure csv_file "$bin/morvax-cli" --db "$db" report users --output "$work/large-report.csv"
measure pdf "$bin/morvax-cli" --db "$db" report users --output "$work/large-report.pdf"
echo "pages=$(pdfinfo "$work/large-report.pdf" | awk '/^Pages:/ {print $2}')"
