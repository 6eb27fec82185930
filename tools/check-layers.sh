#!/bin/sh
# Fails when a file of a layer includes a header of a layer that builds on it.
# The layers, from the bottom: common, dos, platform, textfile, run, stages, driver.
# Unit tests (*_test.cpp) and the test support (testing/) may include any layer.
cd "$(dirname "$0")/.." || exit 1
status=0
check() {
	folder=$1
	shift
	for file in "$folder"/*.h "$folder"/*.cpp; do
		[ -e "$file" ] || continue
		case $file in *_test.cpp) continue ;; esac
		for used in $(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$file" | sort -u); do
			case " $* " in
			*" $used "*) ;;
			*)
				echo "$file includes $used/, a layer that builds on $folder/"
				status=1
				;;
			esac
		done
	done
}
check common common
check dos common dos
check platform common dos platform
check textfile common dos platform textfile
check run common dos platform textfile run
check stages common dos platform textfile run stages
check driver common dos platform textfile run stages driver
exit $status
