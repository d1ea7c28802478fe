#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shared by the benchmark scripts: builds the release tree and the tools they need.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MORVAX_BENCH_BUILD:-$root/build-bench}
work=${MORVAX_BENCH_WORK:-$root/build-bench/data}
bin=$build/bin
if ! command -v /usr/bin/time >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVAX_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target genlog mkdb morvax-cli bench_parse >/dev/null
mkdir -p "$work"

# genlog_file LINES SEED: path of a generated log, made once and kept.
genlog_file() {
  local f="$work/genlog-$1-$2.log"
  [ -f "$f" ] || "$bin/genlog" --lines "$1" --seed "$2" --output "$f"
  echo "$f"
}
