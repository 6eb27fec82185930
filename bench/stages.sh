#!/bin/sh
# The time of every stage on the run's thread, medians of RUNS runs, as a
# Markdown table.
#
#   bench/stages.sh SIZE [ARG...]   SIZE: as generate.sh takes it; ARGs go
#                                   to every run (say --files)
#
# Environment:
#   TAVLORIX  the binaries, blank-separated, each built with the stagetimes
#             preset (driver/stage_times.h); they take turns run by run and
#             get columns each. Default: build/stagetimes/tavlorix of this
#             checkout, built (nice) first.
#   RUNS      timed runs of each binary (default 11), after one untimed run
#   WORKDIR   where the inputs are generated (default a new /tmp directory,
#             removed at the end)
#
# A stage's wall-clock and processor time (ms) and its minor page faults are
# the medians over the runs; the row "in all" is the median of the runs' sums
# ("before the stages" has a processor time only: the process's start, the
# command line, the host set up), the last the wall-clock of the whole
# process as the shell sees it.
set -eu
export LC_ALL=C
unset COMSPEC || true
[ $# -ge 1 ] || {
	echo "usage: $0 SIZE [ARG...]" >&2
	exit 2
}
size=$1
shift
args="$*"
bench=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-11}
if [ -z "${TAVLORIX:-}" ]; then
	(cd "$bench/.." && cmake --preset stagetimes >/dev/null &&
		nice cmake --build build/stagetimes -j "${JOBS:-6}" >/dev/null)
	TAVLORIX=$bench/../build/stagetimes/tavlorix
fi
# Absolute paths: the runs start in the working directory.
. "$bench/inputs.sh"
absolute_binaries stages.sh "$TAVLORIX"
generated_inputs tvstages "$size"
: >"$base/times"

# run BINARY NUMBER RUN: one run, its stage lines kept under the binary's
# number unless RUN is "warm".
run() {
	start=$(date +%s.%N)
	(cd "$work" && "$1" $args </dev/null >/dev/null 2>"$base/err") || true
	end=$(date +%s.%N)
	grep -q '^stage-times	' "$base/err" || {
		echo "stages.sh: $1 wrote no stage times (not a stagetimes build?)" >&2
		exit 1
	}
	[ "$3" = warm ] || awk -v b="$2" -v r="$3" -F '\t' '$1 == "stage-times" {
		print b "\t" r "\t" $2 "\t" $3 "\t" $4 "\t" $5 }
		END { printf "%s\t%s\tthe process, timed from outside\t%.3f\t-\t-\n", b, r, (e - s) * 1000 }' \
		s="$start" e="$end" "$base/err" >>"$base/times"
}

i=0
while [ "$i" -le "$runs" ]; do
	n=0
	for bin in $bins; do
		n=$((n + 1))
		if [ "$i" -eq 0 ]; then run "$bin" "$n" warm; else run "$bin" "$n" "$i"; fi
	done
	[ "$i" -eq 0 ] || echo "stages.sh: $size: run $i of $runs" >&2
	i=$((i + 1))
done

echo "Stages of $size${args:+ ($args)}, medians of $runs runs, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
n=0
for bin in $bins; do
	n=$((n + 1))
	echo "- $n: $bin"
done
echo
awk -F '\t' -v bins="$n" '
function median(key,    k, i, j, t, a) {
	k = count[key]
	for (i = 1; i <= k; i++) a[i] = v[key, i]
	for (i = 2; i <= k; i++)
		for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
	return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
}
function add(key, x) { v[key, ++count[key]] = x }
{
	if (!($3 in seen)) { seen[$3] = 1; order[++stages] = $3 }
	if ($3 == "the process, timed from outside") { add($1 SUBSEP $3 SUBSEP "wall", $4); next }
	if ($4 != "-") { add($1 SUBSEP $3 SUBSEP "wall", $4); wall[$1, $2] += $4 }
	add($1 SUBSEP $3 SUBSEP "cpu", $5); cpu[$1, $2] += $5
	add($1 SUBSEP $3 SUBSEP "faults", $6); faults[$1, $2] += $6
	runs[$1, $2] = 1
}
function cell(key, format) { return count[key] ? sprintf(format, median(key)) : " - |" }
END {
	head = "| stage |"; rule = "|---|"
	for (b = 1; b <= bins; b++) {
		head = head " wall ms (" b ") | cpu ms (" b ") | faults (" b ") |"
		rule = rule "---:|---:|---:|"
	}
	print head; print rule
	for (s = 1; s <= stages; s++) {
		if (order[s] == "the process, timed from outside") continue
		line = "| " order[s] " |"
		for (b = 1; b <= bins; b++)
			line = line cell(b SUBSEP order[s] SUBSEP "wall", " %.2f |") \
				cell(b SUBSEP order[s] SUBSEP "cpu", " %.2f |") cell(b SUBSEP order[s] SUBSEP "faults", " %d |")
		print line
	}
	for (k in runs) {
		split(k, p, SUBSEP)
		add(p[1] SUBSEP "sum" SUBSEP "wall", wall[k]); add(p[1] SUBSEP "sum" SUBSEP "cpu", cpu[k])
		add(p[1] SUBSEP "sum" SUBSEP "faults", faults[k])
	}
	line = "| the run'\''s thread in all |"
	for (b = 1; b <= bins; b++)
		line = line sprintf(" %.2f | %.2f | %d |", median(b SUBSEP "sum" SUBSEP "wall"),
			median(b SUBSEP "sum" SUBSEP "cpu"), median(b SUBSEP "sum" SUBSEP "faults"))
	print line
	line = "| the process, timed from outside |"
	for (b = 1; b <= bins; b++)
		line = line cell(b SUBSEP "the process, timed from outside" SUBSEP "wall", " %.2f |") " - | - |"
	print line
}' "$base/times"
