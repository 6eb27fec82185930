#!/bin/sh
# Fails when a file includes a header of a layer it may not use, or when a
# layer's CMake library does not link a layer its files include.
# The layers, from the bottom: common, dos, platform, textfile, run, stages,
# driver. A layer's unit tests (*_test.cpp) may also include the test support
# (testing/); the stages' tests reach the driver's loop, which retries the
# sort. The test support and the end-to-end tests (tests/) may include any
# layer. The headers private to the POSIX file system (its drive, its
# read-ahead, their pool and the one open) are included in platform/posix/
# alone.
cd "$(dirname "$0")/.." || exit 1
status=0

# The folders of this tree that file includes headers of (not gtest/).
used_by() {
	for used in $(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$1" | sort -u); do
		[ -d "$used" ] && echo "$used"
	done
}

# check folder kind allowed...: kind is "code" (the layer's own files, not its
# unit tests) or "tests" (its unit tests alone).
check() {
	folder=$1
	kind=$2
	shift 2
	for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*/*.h "$folder"/*/*.cpp; do
		[ -e "$file" ] || continue
		case $kind:$file in
		code:*_test.cpp | tests:*.h) continue ;;
		tests:*_test.cpp) ;;
		tests:*) continue ;;
		esac
		for used in $(used_by "$file"); do
			case " $* " in
			*" $used "*) ;;
			*)
				echo "$file includes $used/, which $folder/ may not use"
				status=1
				;;
			esac
		done
	done
}

# The layers a library's line in CMakeLists.txt names, without the tav_.
linked() {
	sed -n "s|^ *tavlorix_library(tav_$1 $1\(.*\))|\1|p" CMakeLists.txt |
		tr ' ' '\n' | sed -n 's|^tav_||p'
}

# Every layer the library's own files include is linked by it.
check_links() {
	folder=$1
	links=" $(linked "$folder" | tr '\n' ' ') "
	for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*/*.h "$folder"/*/*.cpp; do
		[ -e "$file" ] || continue
		case $file in *_test.cpp | */main.cpp) continue ;; esac
		for used in $(used_by "$file"); do
			[ "$used" = "$folder" ] && continue
			case $links in
			*" $used "*) ;;
			*)
				echo "$file includes $used/, but tav_$folder does not link tav_$used"
				status=1
				;;
			esac
		done
	done
}

below=""
for layer in common dos platform textfile run stages driver; do
	below="$below $layer"
	check "$layer" code $below
	if [ "$layer" = stages ]; then
		check "$layer" tests $below driver testing
	else
		check "$layer" tests $below testing
	fi
	check_links "$layer"
done
check testing code $below testing
check_links testing
check tests code $below testing tests
check tests tests $below testing tests

for file in $(grep -rlE '^#include "platform/posix/(host_drive|prefetched_inputs|input_directories|worker_pool|host_open)\.h"' \
	--include='*.h' --include='*.cpp' common dos textfile run stages driver testing tests fuzz); do
	echo "$file includes a header private to platform/posix/posix_file_system"
	status=1
done

# Every open of the product and of its unit tests goes through OpenHost, the
# one place that says how the layer opens a file.
for file in $(grep -rlE '::open(at)?\b' --include='*.h' --include='*.cpp' \
	common dos platform textfile run stages driver); do
	[ "$file" = platform/posix/host_open.cpp ] && continue
	echo "$file opens a file without OpenHost (platform/posix/host_open.h)"
	status=1
done
exit $status
