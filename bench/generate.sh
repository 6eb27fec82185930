#!/bin/sh
# Makes a TAVLORIX working directory for the benchmark.
#
#   bench/generate.sh realistic|heavy|limit|bigtable DIR
#
#   size       TIC files  areas arrived  table records  block files
#   realistic        300            200          1,000        1,000
#   heavy         20,000          5,000          5,000        5,000
#   limit         32,766         32,766         10,000       10,000
#   bigtable         300           ~300      1,000,000            1
#
# DIR gets TAVLORIX.CFG (inbound IN, output NEWFILES.TXT), TAVLORIX.DAT,
# QLEPHEAD.DAT, BLOCKS/Bnnnnn.BLK (10 lines each, a few empty) and
# IN/TKnnnnnn.TIC. Every line ends in CR LF. The content is the same on every
# run: a fixed-seed generator picks which areas arrive, which the table
# lists and the letter case of every key.
#
# Roughly 10% of the arrived areas are not in the table, the table also lists
# areas that did not arrive, and about 2% of its records repeat an earlier key
# (in another letter case, with another heading) so that the first record has
# to win. Some TIC files write their area line in another letter case, so
# upper-casing merges them; realistic and heavy also hold a few TIC files whose
# first line is a tick processor's "Created by" line, which the table lists.
#
# bigtable measures the memory of a large area table: 60 MB of plain records
# "AREA Knnnnnnn,Heading number nnnnnnn with some words,B.BLK", every one
# naming the one block file B.BLK; about one arrived area in eleven is not in
# the table, so the run reads the table to its end.
set -eu

usage() {
	echo "usage: $0 realistic|heavy|limit|bigtable DIR" >&2
	exit 2
}

[ $# -eq 2 ] || usage
case $1 in
realistic) tics=300 areas=200 records=1000 blocks=1000 ;;
heavy) tics=20000 areas=5000 records=5000 blocks=5000 ;;
limit) tics=32766 areas=32766 records=10000 blocks=10000 ;;
bigtable) tics=300 areas=0 records=1000000 blocks=0 ;;
*) usage ;;
esac
dir=$2
if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
	echo "$0: $dir exists and is not empty" >&2
	exit 1
fi
mkdir -p "$dir/IN" "$dir/BLOCKS"

LC_ALL=C awk -v dir="$dir" -v tics="$tics" -v areas="$areas" \
	-v records="$records" -v blocks="$blocks" -v big="$([ "$1" = bigtable ] && echo 1 || echo 0)" '
# Park-Miller generator: exact in double arithmetic, so any awk gives the
# same files. rnd(n) is 0 to n-1.
function rnd(n) {
	seed = (seed * 16807) % 2147483647
	return int(seed / 2147483647 * n)
}

function shuffle(a, n,    i, j, t) {
	for (i = n; i > 1; i--) {
		j = 1 + rnd(i)
		t = a[i]; a[i] = a[j]; a[j] = t
	}
}

# Prefixes hold letters only and the id is the digit tail, so every id gets
# its own name.
function areaname(id) {
	return prefix[id % nprefix + 1] sep[int(id / nprefix) % 4 + 1] id
}

function mixcase(s,    i, c, out) {
	out = ""
	for (i = 1; i <= length(s); i++) {
		c = substr(s, i, 1)
		out = out (rnd(2) ? toupper(c) : tolower(c))
	}
	return out
}

function put(file, line) {
	printf "%s\r\n", line > file
}

function header(    f) {
	f = dir "/QLEPHEAD.DAT"
	put(f, "  =====================================================================")
	put(f, "   New files received this week at The Snoopy BBS, \"2:5020/1042\"")
	put(f, "  =====================================================================")
	put(f, "")
	put(f, "  Files are listed by area; download limits: 5 MB a day, 20 files.")
	put(f, "  Caf\351 Olympique sysop corner \202\212 -- lines 1-4, 24 hours a day   ")
	put(f, "")
	close(f)
}

function config(    f) {
	f = dir "/TAVLORIX.CFG"
	put(f, "IN")
	put(f, "NEWFILES.TXT")
	close(f)
}

function blockfile(b,    f, i, n) {
	f = sprintf("%s/BLOCKS/B%05d.BLK", dir, b)
	printf "" > f
	if (b % 97 != 0) {
		for (i = 1; i <= 10; i++) {
			n = rnd(nfile) + 1
			if (i == 6 && b % 5 == 0)
				put(f, "")
			else if (i == 9 && b % 7 == 0)
				put(f, sprintf("  \"%s\", see also %s (%d)", topic[n], fname[n], b))
			else
				put(f, sprintf("%-12s %8d  %02d-%02d-24  %s, part %d",
				    sprintf("%s%02d.%s", fname[n], rnd(100), ext[rnd(4) + 1]),
				    1000 + rnd(3000000), 1 + rnd(12), 1 + rnd(28),
				    topic[n], i))
		}
	}
	close(f)
}

function ticfile(i, line,    f, n) {
	f = sprintf("%s/IN/TK%06d.TIC", dir, i)
	n = rnd(nfile) + 1
	put(f, line)
	put(f, sprintf("File %s%02d.%s", fname[n], rnd(100), ext[rnd(4) + 1]))
	put(f, "Desc " topic[n])
	put(f, "Size " (1000 + rnd(3000000)))
	put(f, sprintf("Crc %08X", rnd(2147483647)))
	put(f, "Origin 2:5020/" (1 + rnd(9999)))
	put(f, sprintf("Path 2:5020/1042 %d Tue Mar 05 04:30:00 2024 UTC", 1709600000 + i))
	close(f)
}

# The area line as tick processors write it: mostly "Area NAME".
function arealine(name,    r) {
	r = rnd(20)
	if (r < 16) return "Area " name
	if (r < 18) return "AREA " name
	if (r < 19) return "area " tolower(name)
	return "Area " mixcase(name)
}

function tablekey(name,    r, key) {
	r = rnd(4)
	if (r == 0) key = "AREA " name
	else if (r == 1) key = "Area " mixcase(name)
	else if (r == 2) key = "area " tolower(name)
	else key = mixcase("area " name)
	return key
}

# Unquoted fields lose leading blanks and TABs and trailing blanks; a few
# records carry them to show it.
function padded(field,    r) {
	r = rnd(40)
	if (r == 0) return " " field
	if (r == 1) return "\t" field
	if (r == 2) return field "  "
	return field
}

function bigtable(    f, i, k) {
	f = dir "/B.BLK"
	for (i = 1; i <= 10; i++)
		put(f, sprintf("FILE%02d.ZIP %8d  Part %d of the weekly upload", i,
		    1000 + rnd(3000000), i))
	close(f)
	for (i = 1; i <= tics; i++)
		ticfile(i, sprintf("Area K%07d", 1 + rnd(records + records / 10)))
	f = dir "/TAVLORIX.DAT"
	for (k = 1; k <= records; k++)
		put(f, sprintf("AREA K%07d,Heading number %07d with some words,B.BLK", k, k))
	close(f)
}

BEGIN {
	seed = 20240305
	nprefix = split("NODEDIFF NODELIST FSXNET WINUTIL LINUX DOSUTIL OSWARP " \
	    "AMIGA BBSSOFT GAMES PASCAL FIDONEWS SNOOPY HAMRADIO ANTIVIR " \
	    "ARCHIVER MODEM DOORS GFX MUSIC TEXTS WEATHER SCIENCE EDU", prefix, " ")
	sep[1] = ""; sep[2] = "-"; sep[3] = "_"; sep[4] = "."
	nfile = split("NODEDIFF PKZIP TELIX BINKD GOLDED SQUISH MAXIMUS " \
	    "TCPIP DOOMWAD QEDIT LHARC ARJ FDAPX MSGED", fname, " ")
	split("Nodelist difference|Archiver for DOS and OS/2|Terminal program|" \
	    "Mailer for IP links|Mail reader|Message base tools|BBS software|" \
	    "Network drivers|Game levels|Text editor|Compression utility|" \
	    "Archiver, multi-volume|Frequent file requests|Message editor", topic, "|")
	split("ZIP ARJ LZH TXT", ext, " ")
	split("utilities and tools|files and updates|archive|weekly releases|" \
	    "programs for DOS|contributions", kind, "|")
	created = "Created by HPT v1.9.0/lnx 2024-03-01"

	header()
	config()
	if (big) {
		bigtable()
		exit
	}
	for (b = 1; b <= blocks; b++)
		blockfile(b)

	# TIC files: every arrived area at least once, the rest at random.
	for (i = 1; i <= tics; i++)
		tic[i] = i <= areas ? areaname(i) : areaname(1 + rnd(areas))
	for (i = areas + 1; i <= tics; i++)
		if (rnd(100) == 0)
			tic[i] = created
	shuffle(tic, tics)
	for (i = 1; i <= tics; i++)
		ticfile(i, tic[i] == created ? created : arealine(tic[i]))

	# Table keys: about 90% of the arrived areas, then areas that did not
	# arrive, then repeats of earlier keys.
	nc = 0
	for (id = 1; id <= areas; id++)
		if (id % 10 != 0)
			cand[++nc] = id
	shuffle(cand, nc)
	for (id = areas + 1; id <= areas + records; id++)
		cand[++nc] = id
	ndup = int(records / 50)
	nuniq = records - ndup
	for (k = 1; k <= nuniq; k++)
		key[k] = tablekey(areaname(cand[k]))
	if (tics > areas)
		key[nuniq] = created
	for (k = nuniq + 1; k <= records; k++)
		key[k] = tablekey(areaname(cand[1 + rnd(nuniq - 1)]))
	shuffle(key, records)

	f = dir "/TAVLORIX.DAT"
	for (k = 1; k <= records; k++) {
		name = key[k]
		sub(/^[Aa][Rr][Ee][Aa] /, "", name)
		heading = sprintf("=== %s: %s (%d) ===", name,
		    kind[rnd(6) + 1], k)
		if (rnd(3) == 0)
			heading = mixcase(heading)
		block = sprintf("Blocks\\B%05d.blk", (k - 1) % blocks + 1)
		if (rnd(2))
			block = toupper(block)
		put(f, padded(key[k]) "," padded(heading) "," padded(block))
	}
	close(f)
}'
