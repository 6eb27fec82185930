#!/bin/sh
# Builds the tests that touch the read-ahead's threads with ThreadSanitizer in
# build/tsan and runs them: the unit tests of the read-ahead and of the
# background sync, and a few end-to-end runs, one with --files, whose
# entries are sorted on the read-ahead's workers. With "optional" it says so and succeeds when the compiler or the host
# cannot run ThreadSanitizer programs.
set -eu
build=${TSAN_BUILD:-build/tsan}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'int main() { return 0; }' >"$probe/probe.cpp"
if ! ${CXX:-c++} -fsanitize=thread -o "$probe/probe" "$probe/probe.cpp" 2>/dev/null ||
	! "$probe/probe" 2>/dev/null; then
	echo "ThreadSanitizer is not available here; the TSan run is skipped."
	[ "${1:-}" = optional ] && exit 0
	exit 1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVLORIX_TSAN=ON >/dev/null
cmake --build "$build" -j "$jobs" --target tavlorix platform_tests end_to_end_tests
cd "$build"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest --output-on-failure -j "$jobs" \
	-R '^(ReadAheadTest|BackgroundSyncTest|Cases/ChangedAfterListingTest|ChangedInboundTest|RunTest|SignalsTest|Conditions/EquivalenceTest.SameResultWithOrWithoutTheReadAhead/FileEntries( |$))'
