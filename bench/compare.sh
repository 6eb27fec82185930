#!/bin/sh
# Two or more builds timed by turns on the same inputs, as a Markdown table
# of their median wall-clock times and their ratios to the first.
#
#   TAVLORIX="OLD NEW" bench/compare.sh SIZE [ARG...]
#   TAVLORIX="OLD NEW" taskset -c 0 bench/compare.sh heavy    # on one CPU
#
# Environment: TAVLORIX (the binaries, blank-separated), RUNS (timed runs of
# each, default 21, after one untimed run of each), WORKDIR (as run.sh).
# Each run is timed as run.sh times it (standard input from /dev/null,
# standard output to /dev/null, COMSPEC unset); the binaries swap their order
# every round, so that neither always runs first after the other. It exits 1
# when a run fails or two builds write different bulletins.
set -eu
export LC_ALL=C
unset COMSPEC || true
[ $# -ge 1 ] && [ -n "${TAVLORIX:-}" ] || {
	echo "usage: TAVLORIX=\"OLD NEW\" $0 SIZE [ARG...]" >&2
	exit 2
}
size=$1
shift
args="$*"
bench=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-21}
. "$bench/inputs.sh"
absolute_binaries compare.sh "$TAVLORIX"
generated_inputs tvcompare "$size"
output=$work/$(awk 'NR == 2 { sub(/\r$/, ""); print toupper($0) }' "$work/TAVLORIX.CFG")
: >"$base/times"

# run BINARY NUMBER ROUND: one timed run (ROUND 0 is not kept).
run() {
	start=$(date +%s.%N)
	(cd "$work" && "$1" $args </dev/null >/dev/null 2>&1) || {
		echo "compare.sh: $1 failed" >&2
		exit 1
	}
	end=$(date +%s.%N)
	[ "$3" -eq 0 ] || echo "$2 $start $end" >>"$base/times"
	if [ -f "$base/first.out" ]; then
		cmp -s "$output" "$base/first.out" || {
			echo "compare.sh: $1 wrote another bulletin" >&2
			exit 1
		}
	else
		cp "$output" "$base/first.out"
	fi
}

count=$(echo $bins | wc -w)
i=0
while [ "$i" -le "$runs" ]; do
	# Forwards in even rounds, backwards in odd ones.
	order=$(seq 1 "$count")
	[ $((i % 2)) -eq 0 ] || order=$(seq "$count" -1 1)
	for n in $order; do
		run "$(echo $bins | cut -d' ' -f"$n")" "$n" "$i"
	done
	i=$((i + 1))
done

echo "$size${args:+ ($args)}: medians of $runs runs each, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| build | median (s) | ratio to 1 |"
echo "|---|---:|---:|"
awk -v count="$count" -v bins="$bins" '
function median(b,    k, i, j, t, a) {
	k = n[b]
	for (i = 1; i <= k; i++) a[i] = v[b, i]
	for (i = 2; i <= k; i++)
		for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
	return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
}
{ v[$1, ++n[$1]] = $3 - $2 }
END {
	split(bins, name, " ")
	for (b = 1; b <= count; b++)
		printf "| %d: %s | %.4f | %.2f |\n", b, name[b], median(b), median(b) / median(1)
}' "$base/times"
