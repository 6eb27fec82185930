#!/bin/sh
# The conditions of the read-ahead's equivalence test (tests/
# equivalence_test.cpp) that ration the run's memory and descriptors, with a
# program built without sanitizers in build/plain: a sanitizer needs both for
# itself, so the sanitized test build skips them.
set -eu
cd "$(dirname "$0")/.."
build=${PLAIN_BUILD:-build/plain}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVLORIX_STATIC_RUNTIME=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tavlorix end_to_end_tests
"$build/end_to_end_tests" --gtest_brief=1 \
	--gtest_filter='Conditions/EquivalenceTest.*/LittleMemory*:Conditions/EquivalenceTest.*/Descriptors*'
