#!/bin/sh
# Runs tavlorix --files on a scratch copy of the bundled sample setup and shows what it made.
set -eu
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavlorix-demo-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$here/sample/." "$scratch/"
cd "$scratch"
echo "Working directory: $scratch"
echo "TIC files in INBOUND:"
for f in INBOUND/*.TIC; do printf '  %-14s %s\n' "$(basename "$f")" "$(head -n 1 "$f" | tr -d '\r')"; done
status=0
"$binary" --files --report </dev/null >run.out 2>run.err || status=$?
echo "tavlorix --files --report ended with exit status $status"
if [ -s run.out ]; then echo "It reported:"; tr -d '\r' < run.out; fi
if [ -s run.err ]; then echo "On standard error:"; cat run.err; fi
echo "Files left: $(ls | grep -v '^run\.' | tr '\n' ' ')"
echo "---------------------------------------------------------- NEWFILES.TXT"
tr -d '\r' < NEWFILES.TXT
exit "$status"
