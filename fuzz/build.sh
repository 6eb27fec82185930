#!/bin/sh
# Configures and builds the fuzz targets in build/fuzz (or $FUZZ_BUILD) with
# clang++, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer.
set -e
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build/fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVLORIX_SANITIZE=ON -DTAVLORIX_FUZZ=ON -DTAVLORIX_TESTS=OFF >/dev/null
cmake --build "$build" --target line_field_reader_fuzzer names_fuzzer whole_run_fuzzer >/dev/null
