#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a fuzz target with clang and runs it for SECONDS (default 60).
# Usage: fuzz/run.sh [SECONDS] [TARGET]
#   TARGET  fuzz_parser (default; the real sample logs as seed corpus) or fuzz_report_plan
#           (the report plan against SQLite; starts from an empty corpus).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
target=${2:-fuzz_parser}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVAX_FUZZ=ON \
  -DMORVAX_CORE_ONLY=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "$target"
corpus=build-fuzz/corpus-$target
mkdir -p "$corpus"
if [ "$target" = fuzz_parser ]; then
  cp tests/data/real-logs/*.log "$corpus"/
fi
build-fuzz/bin/"$target" -max_total_time="$seconds" -max_len=4096 "$corpus"
