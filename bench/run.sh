#!/bin/sh
# Times TAVLORIX against the awk/sort pipeline and prints a Markdown table.
#
#   bench/run.sh [SIZE...]        SIZE: realistic heavy limit (default: all
#                                 three) or bigtable (see generate.sh), or
#                                 files: the heavy size with --files,
#                                 both runs with --area-keyword
#                                 publish: the heavy size with --files and
#                                 --html, --expand and --announce, against
#                                 --files alone; announce: --files and
#                                 --announce alone, against --files
#
# Environment:
#   TAVLORIX  the binary (default: build/release/tavlorix of this checkout)
#   RUNS      timed runs of each program per size (default 5)
#   TIMEOUT   seconds one TAVLORIX run may take before it is stopped (600)
#   BUDGET    seconds of TAVLORIX runs per size after which no further run
#             starts (default 900); a size always gets at least one run
#   WORKDIR   where the inputs are generated (default: a new /tmp directory,
#             removed at the end unless KEEP=1)
#
# For every size it generates the inputs once, runs TAVLORIX (standard input
# from /dev/null, standard output to /dev/null, COMSPEC unset) and the
# pipeline by turns, checks that both wrote the same bytes and reports the
# medians of the wall-clock times, their ratio and the peak resident memory of
# TAVLORIX.
# files times TAVLORIX --area-keyword --files against the same run with
# --area-keyword alone, as the shipped jobs run it, by turns,
# each first in every other pair, reports the median of the pairs' ratios,
# and checks that every line of the bulletin without --files comes, in its
# order, in the one with it. publish does the same for --files with the
# page of --html, --expand and the packet of --announce against --files
# alone, and checks that the two bulletins are the same bytes; announce for
# --announce alone.
# It exits 1 when an output differs or TAVLORIX fails.
set -eu
export LC_ALL=C
unset COMSPEC || true

bench=$(cd "$(dirname "$0")" && pwd)
bin=${TAVLORIX:-$bench/../build/release/tavlorix}
runs=${RUNS:-5}
limit=${TIMEOUT:-600}
budget=${BUDGET:-900}
[ $# -gt 0 ] || set -- realistic heavy limit

die() {
	echo "run.sh: $*" >&2
	exit 1
}

[ -x "$bin" ] || die "no binary at $bin (run make first)"
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
if [ ! -x /usr/bin/time ]; then
	if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
		apt-get install -y time >/dev/null || die "cannot install time"
	else
		die "/usr/bin/time is missing: install the Debian package time"
	fi
fi

if [ -n "${WORKDIR:-}" ]; then
	base=$WORKDIR
	mkdir -p "$base"
else
	base=$(mktemp -d /tmp/tvbench.XXXXXX)
	[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$base"' EXIT
fi

now() { date +%s.%N; }
# To a tenth of a millisecond: the realistic size takes some 15 ms, and whole
# milliseconds moved its ratio by 0.07 at a time.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'; }

median() {
	tr ' ' '\n' | awk 'NF' | sort -n |
		awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
			else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One timed TAVLORIX run in the working directory; sets t (seconds), or
# returns 124 when it was stopped at the time limit. The peak memory is taken
# in a run of its own (measure_rss), so that /usr/bin/time's own start-up is
# not in the times.
run_tavlorix() {
	start=$(now)
	set +e
	(cd "$work" && timeout -k 10 "$limit" "$bin" $args </dev/null >/dev/null)
	rc=$?
	set -e
	t=$(elapsed "$start" "$(now)")
	[ "$rc" -eq 124 ] || [ "$rc" -eq 137 ] && return 124
	[ "$rc" -eq 0 ] || die "$size: tavlorix exited with status $rc"
}

# Sets rss (KiB) from one more run under /usr/bin/time -v.
measure_rss() {
	(cd "$work" && timeout -k 10 "$limit" /usr/bin/time -v -o "$base/time.txt" \
		"$bin" $args </dev/null >/dev/null) || die "$size: tavlorix failed under /usr/bin/time"
	rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$base/time.txt")
}

# Under the same timeout wrapper as the program, so both pay for it alike.
run_pipeline() {
	start=$(now)
	(cd "$work" && timeout -k 10 "$limit" sh "$bench/pipeline.sh" "$base/$size.pipeline.out")
	t=$(elapsed "$start" "$(now)")
}

bench_size() {
	work=$base/$size
	rm -rf "$work"
	echo "run.sh: $size: generating in $work" >&2
	sh "$bench/generate.sh" "$size" "$work" >/dev/null
	# The inputs on the disk first: their writing out would otherwise fall on
	# the runs, and the bulletin's sync would wait for part of it.
	sync
	output=$work/$(awk 'NR == 2 { sub(/\r$/, ""); print toupper($0) }' "$work/TAVLORIX.CFG")
	tics=$(find "$work/IN" -name "*.TIC" | wc -l)
	areas=$(cd "$work/IN" && awk 'BEGIN { RS = "\r" } FNR == 1 { print toupper($0); nextfile }' ./*.TIC |
		sort -u | awk 'NF' | wc -l)
	records=$(awk 'END { print NR }' "$work/TAVLORIX.DAT")

	# The two take turns, so that both meet the machine in the same state.
	ours="" theirs="" done=0 piped=0 spent=0 timedout=0
	while [ "$done" -lt "$runs" ]; do
		if ! run_tavlorix; then
			echo "run.sh: $size: tavlorix timed out after $limit s" >&2
			timedout=1
			break
		fi
		echo "run.sh: $size: tavlorix run $((done + 1)): $t s" >&2
		ours="$ours $t"
		done=$((done + 1))
		spent=$(awk -v s="$spent" -v t="$t" 'BEGIN { print s + t }')
		run_pipeline
		piped=$((piped + 1))
		echo "run.sh: $size: pipeline run $piped: $t s" >&2
		theirs="$theirs $t"
		awk -v s="$spent" -v b="$budget" 'BEGIN { exit !(s >= b) }' && break
	done
	while [ "$piped" -lt "$runs" ]; do
		run_pipeline
		piped=$((piped + 1))
		echo "run.sh: $size: pipeline run $piped: $t s" >&2
		theirs="$theirs $t"
	done
	m_theirs=$(echo "$theirs" | median)

	if [ "$done" -eq 0 ]; then
		row="| $size | $tics | $areas | $records | timed out (> ${limit} s) | $m_theirs | - | - | - |"
	else
		cmp -s "$output" "$base/$size.pipeline.out" || {
			trap - EXIT
			die "$size: $output and the pipeline's output differ (kept in $base)"
		}
		m_ours=$(echo "$ours" | median)
		measure_rss
		peak=$rss
		ratio=$(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN { printf "%.2f", a / b }')
		mib=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
		note="$done"
		[ "$timedout" -eq 0 ] || note="$done (a later one timed out)"
		row="| $size | $tics | $areas | $records | $m_ours | $m_theirs | $ratio | $mib | $note |"
	fi
	rows="$rows
$row"
}

# One timed run, with $with_args for "with" (sets t_with) or with
# $without_args for "without" (t_without), which keeps its bulletin.
time_files() {
	case $1 in with) args=$with_args ;; *) args=$without_args ;; esac
	run_tavlorix || die "$mode: tavlorix $args timed out after $limit s"
	echo "run.sh: $mode: tavlorix ${args:+$args }run $((done + 1)): $t s" >&2
	cp "$output" "$base/$mode.$1.out"
	case $1 in
	with) t_with=$t with="$with $t" ;;
	*) t_without=$t without="$without $t" ;;
	esac
}

# The heavy size with --files, against the same runs without it (files), or
# with --files and what the run publishes besides, against --files alone
# (publish).
bench_files() {
	mode=$1
	case $mode in
	files) with_args="--area-keyword --files" without_args=--area-keyword ;;
	announce) with_args="--files --announce=ANNOUNCE.CFG" without_args=--files ;;
	*) with_args="--files --expand --html=NEWFILES.HTM --announce=ANNOUNCE.CFG" without_args=--files ;;
	esac
	work=$base/$mode
	rm -rf "$work"
	echo "run.sh: $mode: generating the heavy size in $work" >&2
	sh "$bench/generate.sh" heavy "$work" >/dev/null
	# The packet goes to a tosser's inbound of its own, one a run.
	mkdir "$work/OUTBOUND"
	printf 'Area ANNOUNCE\nAddress 2:5020/1042\nDirectory OUTBOUND\n' >"$work/ANNOUNCE.CFG"
	sync
	output=$work/NEWFILES.TXT
	with="" without="" ratios="" done=0
	while [ "$done" -lt "$runs" ]; do
		# By turns, and each first in every other pair, so that neither meets
		# the inputs just written, or the machine's state, more than the other.
		if [ $((done % 2)) -eq 0 ]; then
			time_files with
			time_files without
		else
			time_files without
			time_files with
		fi
		ratios="$ratios $(awk -v a="$t_with" -v b="$t_without" 'BEGIN { printf "%.4f", a / b }')"
		done=$((done + 1))
	done
	if [ "$mode" = files ]; then
		# Every line of the bulletin without --files comes in the one with it,
		# in the same order; the entries come between them.
		LC_ALL=C awk 'NR == FNR { want[++n] = $0; next } i < n && $0 == want[i + 1] { i++ }
			END { exit i != n }' "$base/files.without.out" "$base/files.with.out" ||
			die "files: the bulletin with --files lacks lines of the one without it (kept in $base)"
	else
		cmp -s "$base/$mode.without.out" "$base/$mode.with.out" ||
			die "$mode: the bulletins with and without $with_args differ (kept in $base)"
	fi
	entries=$(LC_ALL=C awk '/^[0-9]+ FILES?, [0-9]+ BYTES?( \([0-9]+ OF UNKNOWN SIZE\))?\r$/ { n += $1 }
		END { print n + 0 }' \
		"$base/$mode.with.out")
	m_with=$(echo "$with" | median)
	m_without=$(echo "$without" | median)
	args=$with_args
	measure_rss
	args=
	# The median of the pairs' ratios: a pair's two runs meet the machine
	# alike, where the medians of each may come from different moments.
	ratio=$(echo "$ratios" | median | awk '{ printf "%.2f", $1 }')
	mib=$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')
	row="| heavy | $entries | $m_with | $m_without | $ratio | $mib | $done |"
	case $mode in files) files_row=$row ;; announce) announce_row=$row ;; *) publish_row=$row ;; esac
}

args=
rows=""
files_row=""
publish_row=""
announce_row=""
for size in "$@"; do
	case $size in
	realistic | heavy | limit | bigtable) bench_size ;;
	files | publish | announce) bench_files "$size" ;;
	*) die "unknown size $size (realistic, heavy, limit, bigtable, files, publish or announce)" ;;
	esac
done

echo
echo "Measured $(date -u +%Y-%m-%d) on $(nproc) CPUs, $runs runs each, time limit ${limit} s."
if [ -n "$rows" ]; then
	echo
	echo "| size | TIC files | distinct areas | table records | tavlorix median (s) | pipeline median (s) | ratio | tavlorix max RSS (MiB) | tavlorix runs |"
	echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
	echo "$rows" | awk 'NF'
fi
if [ -n "$files_row" ]; then
	echo
	echo "| size | file entries | --files median (s) | without median (s) | ratio | --files max RSS (MiB) | runs each |"
	echo "|---|---:|---:|---:|---:|---:|---:|"
	echo "$files_row"
fi
if [ -n "$publish_row" ]; then
	echo
	echo "| size | file entries | --files --html --expand --announce median (s) | --files median (s) | ratio | with them max RSS (MiB) | runs each |"
	echo "|---|---:|---:|---:|---:|---:|---:|"
	echo "$publish_row"
fi
if [ -n "$announce_row" ]; then
	echo
	echo "| size | file entries | --files --announce median (s) | --files median (s) | ratio | with it max RSS (MiB) | runs each |"
	echo "|---|---:|---:|---:|---:|---:|---:|"
	echo "$announce_row"
fi
