#!/bin/sh
# Removes from DESTDIR/PREFIX the files that `make install` puts there.
# Usage: uninstall.sh BUILD_DIR PREFIX   (DESTDIR from the environment)
#
# The list comes from installing the build tree into a scratch root, so it
# does not depend on an earlier install or package run having left its
# install_manifest.txt behind. Directories left empty go too, but outside a
# DESTDIR only the program's own (share/doc/tavlorix): /usr/local/bin may be
# empty and still wanted.
set -eu
build=$1
prefix=$2
root=${DESTDIR:-}
if [ ! -f "$build/cmake_install.cmake" ]; then
  echo "uninstall: $build is not built; run make first" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavlorix-uninstall-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null

cd "$scratch"
find . ! -type d | sort | while IFS= read -r path; do
  target=$root${path#.}
  if [ -e "$target" ] || [ -L "$target" ]; then
    echo "-- Removing: $target"
    rm -f "$target"
  fi
done
find . -mindepth 1 -depth -type d | while IFS= read -r path; do
  target=$root${path#.}
  case "$target" in
    */share/doc/tavlorix | */share/doc/tavlorix/*) rmdir "$target" 2>/dev/null || true ;;
    *) [ -z "$root" ] || rmdir "$target" 2>/dev/null || true ;;
  esac
done
