#!/bin/sh
# Runs tavlorix --files on a fresh copy of the bundled sample setup, beside the
# binary (build/release/demo for make demo), and shows what it made. The copy
# stays, with the web page and the echomail packet of the run, until the next
# demo.
set -eu
binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
demo=$(dirname "$binary")/demo
rm -rf "$demo"
mkdir -p "$demo"
cp -R "$here/sample/." "$demo/"
cd "$demo"
# The echomail announcement: a packet for a tosser whose inbound is OUTBOUND.
mkdir OUTBOUND
cat >announce.cfg <<'END'
; the weekly bulletin into the ANNOUNCE echo of 2:280/77's tosser
Area ANNOUNCE
Address 2:280/77
From The Quiet Lighthouse
Subject New files this week
Directory OUTBOUND
END
echo "Working directory: $demo"
echo "TIC files in INBOUND:"
for f in INBOUND/*.TIC; do printf '  %-14s %s\n' "$(basename "$f")" "$(head -n 1 "$f" | tr -d '\r')"; done
status=0
"$binary" --files --report --html=newfiles.html --announce=announce.cfg </dev/null >run.out 2>run.err || status=$?
echo "tavlorix --files --report --html=newfiles.html --announce=announce.cfg ended with exit status $status"
if [ -s run.out ]; then echo "It reported:"; tr -d '\r' < run.out; fi
if [ -s run.err ]; then echo "On standard error:"; cat run.err; fi
echo "Files left: $(ls | grep -v '^run\.' | tr '\n' ' ')"
echo "---------------------------------------------------------- NEWFILES.TXT"
tr -d '\r' < NEWFILES.TXT
echo "----------------------------------------------------------"
[ -f newfiles.html ] && echo "The bulletin as a web page: $demo/newfiles.html"
for packet in OUTBOUND/*.pkt; do
  [ -e "$packet" ] && echo "The bulletin as echomail, a packet for the tosser: $demo/$packet ($(wc -c <"$packet") bytes)"
done
exit "$status"
