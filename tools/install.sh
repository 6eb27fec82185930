#!/bin/sh
# make install and make uninstall, into and out of DESTDIR/PREFIX.
# Usage: install.sh install|uninstall BUILD_DIR PREFIX   (DESTDIR from the environment)
#
# The files and folders are those of the build tree installed into a scratch
# root, so the list does not depend on an earlier install or package run
# having left its install_manifest.txt behind. install notes the folders it
# had to make in the program's own doc folder (FOLDERS-MADE-BY-INSTALL,
# paths below DESTDIR); uninstall removes those, and the doc folder, each only
# when empty. A folder that was there before the first install stays:
# /usr/local/bin may be empty and still wanted.
set -eu
action=$1
build=$2
prefix=$3
root=${DESTDIR:-}
if [ ! -f "$build/cmake_install.cmake" ]; then
  echo "$action: $build is not built; run make first" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavlorix-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch/root cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$scratch/root" && find . -mindepth 1 -type d | sed 's/^\.//' | sort) >"$scratch/folders"
record=$root$prefix/share/doc/tavlorix/FOLDERS-MADE-BY-INSTALL

case "$action" in
install)
  : >"$scratch/made"
  [ ! -f "$record" ] || cat "$record" >"$scratch/made"
  while IFS= read -r folder; do
    [ -d "$root$folder" ] || printf '%s\n' "$folder" >>"$scratch/made"
  done <"$scratch/folders"
  DESTDIR=$root cmake --install "$build" --prefix "$prefix"
  sort -u "$scratch/made" >"$record"
  ;;
uninstall)
  : >"$scratch/made"
  [ ! -f "$record" ] || cat "$record" >"$scratch/made"
  rm -f "$record"
  cd "$scratch/root"
  find . ! -type d | sort | while IFS= read -r path; do
    target=$root${path#.}
    if [ -e "$target" ] || [ -L "$target" ]; then
      echo "-- Removing: $target"
      rm -f "$target"
    fi
  done
  # Deepest first, so that a folder is empty once its own folders are gone.
  sort -r "$scratch/folders" | while IFS= read -r folder; do
    case "$folder" in
      */share/doc/tavlorix | */share/doc/tavlorix/*) ;;
      *) grep -qxF -e "$folder" "$scratch/made" || continue ;;
    esac
    rmdir "$root$folder" 2>/dev/null || true
  done
  ;;
*)
  echo "usage: install.sh install|uninstall BUILD_DIR PREFIX" >&2
  exit 2
  ;;
esac
