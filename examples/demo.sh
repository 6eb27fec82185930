#!/bin/sh
# Runs tavlorix --files on a fresh copy of the bundled sample setup, beside the
# binary (build/release/demo for make demo), and shows what it made. The copy
# stays, with the web page of the run, until the next demo.
set -eu
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
demo=$(dirname "$binary")/demo
rm -rf "$demo"
mkdir -p "$demo"
cp -R "$here/sample/." "$demo/"
cd "$demo"
echo "Working directory: $demo"
echo "TIC files in INBOUND:"
for f in INBOUND/*.TIC; do printf '  %-14s %s\n' "$(basename "$f")" "$(head -n 1 "$f" | tr -d '\r')"; done
status=0
"$binary" --files --report --html=newfiles.html </dev/null >run.out 2>run.err || status=$?
echo "tavlorix --files --report --html=newfiles.html ended with exit status $status"
if [ -s run.out ]; then echo "It reported:"; tr -d '\r' < run.out; fi
if [ -s run.err ]; then echo "On standard error:"; cat run.err; fi
echo "Files left: $(ls | grep -v '^run\.' | tr '\n' ' ')"
echo "---------------------------------------------------------- NEWFILES.TXT"
tr -d '\r' < NEWFILES.TXT
echo "----------------------------------------------------------"
[ -f newfiles.html ] && echo "The bulletin as a web page: $demo/newfiles.html"
exit "$status"
