#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The import page against morvax-cli import on the same genlog file (1,000,000 lines unless
# given), each into a fresh copy of the supplied database, in turns, under Xvfb.
# Usage: bench/window-import.sh [LINES] [ROUNDS]
# Prints each round and ends with the medians: cli_seconds window_seconds ratio, and the same
# for the processor time (user + system) of the import.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVAX_BENCH_UI_BUILD:-$root/build-bench-ui}
work=$build/data
lines=${1:-1000000}
rounds=${2:-3}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target genlog mkdb morvax-cli morvax-window-import >/dev/null
mkdir -p "$work"
log="$work/genlog-$lines-42.log"
[ -f "$log" ] || "$build/bin/genlog" --lines "$lines" --seed 42 --output "$log" >/dev/null
fresh() { rm -f "$1" "$1-journal"; "$build/bin/mkdb" "$1" >/dev/null; }

now() { date +%s.%N; }
results="$work/window-import-rounds.txt"
: >"$results"
for round in $(seq "$rounds"); do
  fresh "$work/cli.mdb"
  /usr/bin/time -f "%e %U %S" -o "$work/cli-time.txt" \
    "$build/bin/morvax-cli" --db "$work/cli.mdb" import "$log" >/dev/null
  read -r cli cli_user cli_sys <"$work/cli-time.txt"
  cli_cpu=$(awk -v u="$cli_user" -v s="$cli_sys" 'BEGIN { printf "%.2f", u + s }')
  fresh "$work/window.mdb"
  out=$(xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/bin/morvax-window-import" "$work/window.mdb" "$log")
  window=$(sed -n 's/.*window_import_seconds=\([0-9.]*\).*/\1/p' <<<"$out")
  window_cpu=$(sed -n 's/.*cpu_seconds=\([0-9.]*\).*/\1/p' <<<"$out")
  echo "round $round: cli_seconds=$cli cli_cpu_seconds=$cli_cpu $out"
  echo "$cli $cli_cpu $window $window_cpu" >>"$results"
done
# Medians over the rounds: the machine may be shared, and one slow round says little.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cli=$(awk '{ print $1 }' "$results" | median)
cli_cpu=$(awk '{ print $2 }' "$results" | median)
window=$(awk '{ print $3 }' "$results" | median)
window_cpu=$(awk '{ print $4 }' "$results" | median)
awk -v c="$cli" -v w="$window" -v cc="$cli_cpu" -v wc="$window_cpu" \
  'BEGIN { printf "cli_seconds=%s window_seconds=%s ratio=%.3f cli_cpu=%s window_cpu=%s cpu_ratio=%.3f\n", c, w, w / c, cc, wc, wc / cc }'
