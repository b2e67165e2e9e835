#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets, fuzz/corpus/<target>/, from the engine's own writers:
# builds the fuzz tree (make-fuzz-corpus.sh [tree], build/fuzz by default) and runs its corpus
# maker. Each target the maker knows gets its folder emptied and written again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$root/${1:-build/fuzz}"
jobs="$(nproc 2>/dev/null || echo 2)"
if [ ! -f "$tree/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$tree" -G Ninja -DHALVORINE_FUZZ=ON -DHALVORINE_TESTS=OFF \
    -DHALVORINE_BENCH=OFF -DHALVORINE_EXAMPLES=OFF
fi
cmake --build "$tree" -j "$jobs" --target make_corpus
ASAN_OPTIONS=detect_leaks=1 "$tree/fuzz/make_corpus" "$root/fuzz/corpus"
