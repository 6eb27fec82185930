#!/bin/sh
# The tests labelled rationed: the conditions of the read-ahead's equivalence
# test (tests/equivalence_test.cpp) that ration the run's memory and
# descriptors, with the tests built without sanitizers in build/plain (the
# plain preset of CMakePresets.json): a sanitizer needs both for itself, so
# the sanitized test build skips them.
set -eu
cd "$(dirname "$0")/.."
build=${PLAIN_BUILD:-build/plain}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset plain -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error -L '^rationed$'
