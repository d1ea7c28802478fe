#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shared database on a local PostgreSQL server beside the database file, in one run on one
# machine: a throwaway cluster (pg_virtualenv, the server's default settings) and
#  1. the import of a generated log of LINES lines (default 1000000) into the file and into
#     the server, then two such logs at once into the server by two processes;
#  2. every report statement (five kinds, sent and received, as morvax-cli report writes their
#     CSV) over about a million messages (four logs of LINES lines) in the file and on the
#     server.
# Usage: bench/server.sh [LINES]
# Ends with one line per measure: name, file seconds, server seconds, ratio server / file.
. "$(dirname "$0")/common.sh"
lines=${1:-1000000}
cli=$bin/morvax-cli
domains=(ejemplo.cu correo.ejemplo.cu ventas.ejemplo.cu ejemplo.com.cu)
one=$(genlog_file "$lines" 21)
other=$(genlog_file "$lines" 22)
big=()
for seed in 11 12 13 14; do
  big+=("$(genlog_file "$lines" "$seed")")
done


export cli one other lines
export domains_list="${domains[*]}"
export big_list="${big[*]}"
export file_db="$work/server-bench-file.mdb" file_big="$work/server-bench-big.mdb"
rm -f "$file_db" "$file_big"
"$bin/mkdb" "$file_db" >/dev/null
"$bin/mkdb" "$file_big" >/dev/null

pg_virtualenv -t bash -c '
set -euo pipefail
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
seconds() { local s=$(date +%s.%N); "$@" >/dev/null 2>&1 || echo "falló: $*" >&2; calc "$(date +%s.%N) - $s"; }
createdb one; createdb two; createdb big
U=postgresql:///
for d in one two big; do "$cli" --db $U$d init >/dev/null; done
f_import=$(seconds "$cli" --db "$file_db" import "$one")
s_import=$(seconds "$cli" --db ${U}one import "$one")
start=$(date +%s.%N)
"$cli" --db ${U}two import "$one" >/dev/null 2>&1 & a=$!
"$cli" --db ${U}two import "$other" >/dev/null 2>&1 & b=$!
wait $a; wait $b
s_two=$(calc "$(date +%s.%N) - $start")
echo "import_lines_per_second file=$(calc "$lines / $f_import") server=$(calc "$lines / $s_import") server_two_processes=$(calc "2 * $lines / $s_two")"

"$cli" --db "$file_big" import $big_list >/dev/null
"$cli" --db "$file_big" local-domains --set $domains_list
"$cli" --db ${U}big copy-from "$file_big" | tail -n 3
"$cli" --db ${U}big local-domains --set $domains_list
psql -q big -c "VACUUM ANALYZE"
echo "messages=$(psql -tA big -c "SELECT count(*) FROM emails") recipients=$(psql -tA big -c "SELECT count(*) FROM rcpts")"
for kind in domains countries users user-domains user-countries; do
  for direction in "" --received; do
    f=$(seconds "$cli" --db "$file_big" report $kind $direction)
    s=$(seconds "$cli" --db ${U}big report $kind $direction)
    printf "report %-15s %-10s file=%6.2fs server=%6.2fs ratio=%5.2f\n" $kind "${direction:-sent}" $f $s $(calc "$s / $f")
  done
done
' 2>&1 | grep -v -e "^\*\*\*" -e "LOG:" -e "^Creating\|^Dropping"
