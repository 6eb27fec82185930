#!/bin/sh
# The host calls a run makes per TIC file, by call, on the run's thread and
# on the others, beside those of bench/host_call_floor.cpp on the same
# inbound directory, as a Markdown table.
#
#   bench/host_calls.sh SIZE [ARG...]   SIZE: as generate.sh takes it; ARGs
#                                       go to every run
#
# Environment:
#   TAVLORIX  the binaries, blank-separated, each getting columns of its own
#             (default: build/release/tavlorix of this checkout)
#   RUNS      traced runs of each binary (default 3); a count is the median
#   TRACER    perf (default; `perf trace -s`, which counts by thread, needs
#             root or perf_event_paranoid below 2) or strace (`strace -f -c`,
#             all threads in one column)
#   WORKDIR   where the inputs are generated (default a new /tmp directory,
#             removed at the end)
#
# A traced run is slower, and the run's thread then does more of what the
# workers would (the read-ahead's fallback opens): the counts are what one
# traced run did, the futex and sched_yield counts the least stable.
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
runs=${RUNS:-3}
tracer=${TRACER:-perf}
. "$bench/inputs.sh"
absolute_binaries "host_calls.sh" "${TAVLORIX:-$bench/../build/release/tavlorix}"
generated_inputs tvcalls "$size"
${CXX:-g++} -O2 -o "$base/floor" "$bench/host_call_floor.cpp"
tics=$(find "$work/IN" -name "*.TIC" | wc -l)
: >"$base/counts"

# trace COLUMN RUN PROGRAM [ARG...]: adds "COLUMN RUN THREAD CALL COUNT" lines,
# THREAD "run" for the process's first thread and "workers" for the others.
trace() {
	column=$1 n=$2
	shift 2
	case $tracer in
	perf)
		(cd "$work" && perf trace -s -o "$base/trace" "$@" </dev/null >/dev/null 2>&1) || true
		awk -v c="$column" -v n="$n" '
			/^ .* \([0-9]+\), [0-9]+ events/ { sub(/.*\(/, ""); sub(/\).*/, ""); tid = $0 + 0
				if (first == "" || tid < first) first = tid; next }
			tid != "" && NF == 8 && $2 ~ /^[0-9]+$/ { calls[tid, $1] += $2 }
			END { for (k in calls) { split(k, p, SUBSEP)
				print c, n, (p[1] == first ? "run" : "workers"), p[2], calls[k] } }' \
			"$base/trace" >>"$base/counts"
		;;
	*)
		(cd "$work" && strace -f -c -o "$base/trace" "$@" </dev/null >/dev/null 2>&1) || true
		awk -v c="$column" -v n="$n" '$1 ~ /^[0-9.]+$/ && $NF != "total" {
			print c, n, "all", $NF, $4 }' \
			"$base/trace" >>"$base/counts"
		;;
	esac
}

r=1
while [ "$r" -le "$runs" ]; do
	b=0
	for bin in $bins; do
		b=$((b + 1))
		trace "$b" "$r" "$bin" $args
	done
	trace floor "$r" "$base/floor"
	echo "host_calls.sh: $size: traced run $r of $runs" >&2
	r=$((r + 1))
done

echo "Host calls per TIC file on $size${args:+ ($args)}, $tics TIC files, $tracer, medians of $runs runs, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
b=0
for bin in $bins; do
	b=$((b + 1))
	echo "- $b: $bin"
done
echo
awk -v tics="$tics" -v bins="$b" -v runs="$runs" -v tracer="$tracer" '
function median(key,    i, j, t, a) {
	for (i = 1; i <= runs; i++) a[i] = (key SUBSEP i) in v ? v[key, i] : 0
	for (i = 2; i <= runs; i++)
		for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
	return runs % 2 ? a[(runs + 1) / 2] : (a[runs / 2] + a[runs / 2 + 1]) / 2
}
{
	if ($3 != "all") v[$1, $3 == "run" ? "run" : "workers", $4, $2] += $5
	v[$1, "all", $4, $2] += $5
	v[$1, "all", "all", $2] += $5
	if ($3 == "run") v[$1, "run", "all", $2] += $5
	if ($3 == "workers") v[$1, "workers", "all", $2] += $5
	call[$4] = 1
}
END {
	n = split(tracer == "perf" ? "run workers all" : "all", kind, " ")
	head = "| call |"; rule = "|---|"
	for (b = 1; b <= bins; b++)
		for (k = 1; k <= n; k++) { head = head " " (kind[k] == "run" ? "run'\''s thread" : kind[k]) " (" b ") |"; rule = rule "---:|" }
	print head " floor |"; print rule "---:|"
	m = 0
	for (c in call) names[++m] = c
	for (i = 2; i <= m; i++)
		for (j = i; j > 1 && names[j - 1] > names[j]; j--) { t = names[j]; names[j] = names[j - 1]; names[j - 1] = t }
	names[++m] = "all"
	for (i = 1; i <= m; i++) {
		c = names[i]
		line = "| " (c == "all" ? "all calls" : c) " |"
		keep = 0
		for (b = 1; b <= bins; b++)
			for (k = 1; k <= n; k++) {
				x = median(b SUBSEP kind[k] SUBSEP c) / tics
				keep = keep || x >= 0.005
				line = line sprintf(" %.2f |", x)
			}
		x = median("floor" SUBSEP "all" SUBSEP c) / tics
		keep = keep || x >= 0.005
		if (keep) print line sprintf(" %.2f |", x)
	}
}' "$base/counts"
