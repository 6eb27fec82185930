#!/bin/sh
# Builds the tests with ThreadSanitizer in build/tsan (the tsan preset of
# CMakePresets.json) and runs those labelled threads: the tests that start
# the read-ahead's threads or the background sync's, and the end-to-end runs
# on them, one with --files, whose entries are sorted on the read-ahead's
# workers (testing/test_labels.h says how a test gets a label). With
# "optional" it says so and succeeds when the compiler or the host cannot run
# ThreadSanitizer programs.
set -eu
cd "$(dirname "$0")/.."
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
cmake --preset tsan -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest --test-dir "$build" --output-on-failure \
	-j "$jobs" --no-tests=error -L '^threads$'
