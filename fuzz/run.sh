#!/bin/sh
# Fuzzes the RLA load and save paths: fuzz/run.sh [SECONDS] (default 60). Builds the libFuzzer
# target with clang in build-fuzz, starts from the committed seeds and keeps what it learns in
# build-fuzz/corpus. A crash, leak, timeout or sanitizer report fails the run; its input is
# kept in build-fuzz/findings/ and belongs in tests/regressions/ once fixed.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_FUZZ=ON \
    -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_UI=OFF >/dev/null
cmake --build build-fuzz --target tessary-fuzz-rla
mkdir -p build-fuzz/corpus build-fuzz/findings
# The target skips inputs that imply more than about four million pixels, so the memory limit
# is there for leaks, not for legitimately large images.
build-fuzz/fuzz/tessary-fuzz-rla -dict=fuzz/rla.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus
