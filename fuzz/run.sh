#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the parser fuzz target with clang and runs it for SECONDS (default 60) on the real
# sample logs as seed corpus. Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVAX_FUZZ=ON \
  -DMORVAX_CORE_ONLY=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_parser
corpus=build-fuzz/corpus
mkdir -p "$corpus"
cp tests/data/real-logs/*.log "$corpus"/
build-fuzz/bin/fuzz_parser -max_total_time="$seconds" -max_len=4096 "$corpus"
