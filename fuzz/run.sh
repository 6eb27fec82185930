#!/bin/sh
# Runs every fuzz target at once for the given number of seconds (default 60),
# each growing its own corpus in build/fuzz/corpus/<target> from the seeds in
# fuzz/corpus/<target>. A target's findings land in build/fuzz/artifacts/<target>/
# and its log in build/fuzz/<target>.log. Exit status 1 when any target found
# something.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build/fuzz}
sh fuzz/build.sh
top=$(pwd)
pids=""
for target in line_field_reader names whole_run; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  case $target in
    line_field_reader) max_len=4096 ;;
    names) max_len=300 ;;
    whole_run) max_len=2048 ;;
  esac
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=$max_len \
    -print_final_stats=1 -artifact_prefix="$top/$build/artifacts/$target/" \
    "$top/$build/corpus/$target" "$top/fuzz/corpus/$target" >"$build/$target.log" 2>&1 &
  pids="$pids $!"
done
failed=0
for pid in $pids; do wait "$pid" || failed=1; done
for target in line_field_reader names whole_run; do
  printf '%s: %s\n' "$target" "$(grep -E '^stat::number_of_executed_units' "$build/$target.log" | sed 's/.*: *//') executions"
  ls "$build/artifacts/$target" | sed "s|^|  finding: $build/artifacts/$target/|"
done
exit $failed
