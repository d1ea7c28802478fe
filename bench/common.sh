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
# A report statement the report plan leaves to SQLite stops the benchmark instead of
# timing SQLite unnoticed (MORVAX_DIRECT_QUERIES=0 times SQLite on purpose).
export MORVAX_DIRECT_QUERIES=${MORVAX_DIRECT_QUERIES:-strict}

# genlog_file LINES SEED: path of a generated log, made once and kept. FORMAT (genlog's
# --format: classic, precise, iso, short-iso or rfc5424; default classic) picks the header
# layout; a layout other than classic has a file of its own.
genlog_file() {
  local format=${FORMAT:-classic}
  local f="$work/genlog-$1-$2.log"
  [ "$format" = classic ] || f="$work/genlog-$1-$2-$format.log"
  if [ ! -f "$f" ]; then
    # Written aside and renamed, so an interrupted run leaves no short log to be reused.
    "$bin/genlog" --lines "$1" --seed "$2" --format "$format" --output "$f.part" || return
    mv "$f.part" "$f"
  fi
  echo "$f"
}

# compressed_file FILE: FILE compressed by the program COMPRESS names (gzip, zstd, bzip2, xz,
# lz4, ...; run as "COMPRESS -c FILE"), made once and kept beside it; FILE itself when COMPRESS
# is unset, empty or "none".
compressed_file() {
  local program=${COMPRESS:-none} suffix
  if [ "$program" = none ]; then
    echo "$1"
    return
  fi
  case $program in
    gzip) suffix=gz ;;
    zstd) suffix=zst ;;
    bzip2) suffix=bz2 ;;
    *) suffix=$program ;;
  esac
  local f="$1.$suffix"
  if [ ! -f "$f" ]; then
    "$program" -c "$1" >"$f.part" || { local status=$?; rm -f "$f.part"; return "$status"; }
    mv "$f.part" "$f"
  fi
  echo "$f"
}
