#!/bin/sh
# A short run of every fuzz target over its seed corpus, for the test suite.
# Skips (exit 0) when clang++'s libFuzzer runtime is not installed.
cd "$(dirname "$0")/.."
if ! sh fuzz/ensure-runtime.sh --check; then
  echo "fuzz smoke run skipped: clang++ with its libFuzzer runtime is not installed"
  exit 0
fi
build=${FUZZ_BUILD:-build/fuzz}
sh fuzz/build.sh || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0
for target in line_field_reader names whole_run; do
  mkdir -p "$scratch/$target"
  if "$build/fuzz/${target}_fuzzer" -max_total_time=5 -timeout=10 -artifact_prefix="$scratch/" \
    "$scratch/$target" "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "fuzz target $target found a fault:"
    tail -n 30 "$scratch/$target.log"
  fi
done
if [ "$failed" = 0 ]; then
  echo "fuzz smoke run: all $passed targets ran clean"
else
  echo "fuzz smoke run: $failed of $((passed + failed)) targets found a fault"
fi
[ "$failed" = 0 ]
