#!/bin/sh
# Makes sure clang++ and its libFuzzer runtime are present: a one-line fuzz
# target must build with -fsanitize=fuzzer,address,undefined. With --check it
# only tells (exit 1 when missing); otherwise, on a Debian machine where
# apt-get can be used, it installs what is missing.
works() {
  command -v clang++ >/dev/null 2>&1 || return 1
  dir=$(mktemp -d) || return 1
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$dir/t.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1
  ok=$?
  rm -rf "$dir"
  return $ok
}

works && exit 0
[ "$1" = "--check" ] && exit 1

# The runtime package that goes with the installed clang, else the default one.
packages="clang libclang-rt-dev"
if command -v clang++ >/dev/null 2>&1; then
  major=$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  [ -n "$major" ] && packages="libclang-rt-$major-dev"
fi

if command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
  echo "Installing: $packages"
  apt-get update -qq >/dev/null &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages >/dev/null && works && exit 0
elif command -v apt-get >/dev/null 2>&1 && command -v sudo >/dev/null 2>&1; then
  echo "Installing: $packages"
  sudo apt-get update -qq >/dev/null &&
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $packages >/dev/null && works && exit 0
fi
echo "The fuzz targets need clang++ with its libFuzzer runtime; please install: $packages" >&2
exit 1
