#!/bin/sh
# Times the terminal mirror: one run of TAVLORIX in an 80x25 tmux pane and one
# with standard output redirected to a file, on the same heavy matching stage.
#
#   bench/terminal.sh
#
# Environment:
#   TAVLORIX  the binary (default: build/release/tavlorix of this checkout)
#   ITEMS     area items, one TIC file each (default 30000)
#   RECORDS   records of the area table (default 1000)
#   TIMEOUT   seconds the terminal run may take before it counts as failed (120)
#
# The area table lists every second area, so half the items are found (on
# average half-way down the table) and half are searched to its end. Every
# record read shows a progress message, so the run makes well over a million
# screen updates; the mirror may send at most about fifty a second. The script
# checks that both runs wrote the same bulletin and exits 1 when the terminal
# run takes more than 1.5 times as long as the redirected one.
set -eu
export LC_ALL=C
unset COMSPEC || true

bench=$(cd "$(dirname "$0")" && pwd)
bin=${TAVLORIX:-$bench/../build/release/tavlorix}
items=${ITEMS:-30000}
records=${RECORDS:-1000}
limit=${TIMEOUT:-120}

die() {
	echo "terminal.sh: $*" >&2
	exit 1
}

[ -x "$bin" ] || die "no binary at $bin (run make first)"
command -v tmux >/dev/null || die "tmux is not installed"
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

scratch=$(mktemp -d /tmp/TBXXXXXX)
socket=$scratch/.tmux
cleanup() {
	tmux -S "$socket" kill-server 2>/dev/null || true
	rm -rf "$scratch"
}
trap cleanup EXIT

# One working directory per run, the same files in both.
make_bbs() {
	dir=$1
	mkdir -p "$dir/IN"
	printf 'IN\r\nNEWS.TXT\r\n' >"$dir/TAVLORIX.CFG"
	printf 'New files this week\r\n' >"$dir/QLEPHEAD.DAT"
	printf 'file.zip  One archive of this area\r\nfile.txt  Its description\r\n' >"$dir/AREA.BLK"
	awk -v dir="$dir" -v items="$items" -v records="$records" 'BEGIN {
		for (i = 1; i <= items; i++) {
			tic = dir sprintf("/IN/T%05d.TIC", i)
			printf "Area A%05d\r\nFile f%05d.zip\r\n", i, i > tic
			close(tic)
		}
		for (i = 1; i <= records; i++)
			printf "AREA A%05d,Files of area %d,AREA.BLK\r\n", 2 * i, i > (dir "/TAVLORIX.DAT")
	}'
}

# Nanoseconds since the epoch.
now() {
	date +%s%N
}

seconds() {
	awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e9 }'
}

make_bbs "$scratch/FILE"
make_bbs "$scratch/TERM"

start=$(now)
status=0
(cd "$scratch/FILE" && "$bin" </dev/null >RUN.OUT) || status=$?
file_ns=$(($(now) - start))
[ "$status" = 0 ] || die "the redirected run ended with status $status"

# The pane's shell times the run itself, so that starting tmux does not count.
line="s=\$(date +%s%N); \"\$T\"; st=\$?; e=\$(date +%s%N); echo \"\$st \$((e - s))\" >../TERM.RESULT"
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$scratch/TERM" \
	"env -i PATH=/usr/bin:/bin TERM=screen T='$bin' /bin/sh -c '$line; sleep 600'"
waited=0
while [ ! -s "$scratch/TERM.RESULT" ]; do
	[ "$waited" -lt $((limit * 10)) ] || die "the terminal run took more than $limit s"
	sleep 0.1
	waited=$((waited + 1))
done
sleep 0.1
read -r status term_ns <"$scratch/TERM.RESULT"
[ "$status" = 0 ] || die "the terminal run ended with status $status"
cmp -s "$scratch/FILE/NEWS.TXT" "$scratch/TERM/NEWS.TXT" || die "the two runs wrote different bulletins"

ratio=$(awk -v t="$term_ns" -v f="$file_ns" 'BEGIN { printf "%.2f", t / f }')
echo "items $items, table records $records, bulletin $(wc -l <"$scratch/FILE/NEWS.TXT") lines"
echo "redirected to a file: $(seconds "$file_ns") s"
echo "80x25 tmux pane:      $(seconds "$term_ns") s"
echo "terminal / redirected: $ratio (limit 1.5)"
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }'; then
	echo "PASS"
else
	echo "FAIL: the terminal run takes more than 1.5 times as long"
	exit 1
fi
