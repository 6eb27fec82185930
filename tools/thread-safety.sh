#!/bin/sh
# Clang's thread-safety analysis over the product: every library compiled by
# clang++ with -Wthread-safety -Werror in build/clang (the clang preset of
# CMakePresets.json), so that a field read or
# written without the lock its GUARDED_BY names stops the build. With
# "planted" it only shows that the analysis is on: a small source that reads
# a guarded field without its lock must fail to compile, and the same source
# with the lock held must compile. With "optional" it says so and succeeds
# when clang++ is not installed.
set -eu
cd "$(dirname "$0")/.."
build=${CLANG_BUILD:-build/clang}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
clang=${CLANGXX:-clang++}
only_planted=false
optional=false
for arg in "$@"; do
	case $arg in
	planted) only_planted=true ;;
	optional) optional=true ;;
	*) echo "usage: $0 [planted] [optional]" >&2 && exit 2 ;;
	esac
done
if ! command -v "$clang" >/dev/null 2>&1; then
	echo "clang++ is not installed; the thread-safety build is skipped."
	$optional && exit 0
	exit 1
fi

analyse() {
	"$clang" -std=c++20 -I. -fsyntax-only -Wthread-safety -Werror "$1"
}
planted() {
	if ! analyse tests/thread_safety/guarded.cpp; then
		echo "thread-safety: the guarded counter does not compile" >&2
		return 1
	fi
	if analyse tests/thread_safety/unguarded.cpp 2>/dev/null; then
		echo "thread-safety: a read without its lock was let through" >&2
		return 1
	fi
	echo "thread-safety: a read without its lock is refused"
}

planted
$only_planted && exit 0
cmake --preset clang -B "$build" -DCMAKE_CXX_COMPILER="$clang" >/dev/null
cmake --build "$build" -j "$jobs"
