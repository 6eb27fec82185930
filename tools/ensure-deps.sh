#!/bin/sh
# Makes sure the tools that build and test TAVLORIX are present. On a Debian
# machine where apt-get can be used, it installs what is missing; otherwise it
# names the packages to install.
missing=""
have() { command -v "$1" >/dev/null 2>&1; }
# Installs the packages given, with apt-get as root or through sudo; false
# where it cannot.
install() {
  if have apt-get && [ "$(id -u)" = 0 ]; then
    echo "Installing: $*"
    apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
  elif have apt-get && have sudo; then
    echo "Installing: $*"
    sudo apt-get update -qq >/dev/null && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
  else
    return 1
  fi
}
# `ensure-deps.sh peers`, from make test: the real programs that some tests
# check the program's output with (tidy and chromium for the page of --html).
# Chromium is large, so it is installed once, here; where a peer cannot be
# installed, its tests are skipped and say so.
if [ "${1:-}" = peers ]; then
  have tidy || missing="$missing tidy"
  have chromium || missing="$missing chromium"
  [ -z "$missing" ] && exit 0
  install $missing || echo "Not installed:$missing; the tests that use them will be skipped."
  exit 0
fi
have cmake || missing="$missing cmake"
have ninja || missing="$missing ninja-build"
have g++ || missing="$missing g++"
# The thread-safety build of make test.
have clang++ || missing="$missing clang"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
have tmux || missing="$missing tmux"
have man || missing="$missing man-db"
# The tosser that the --announce test hands its packets to.
have crashmail || missing="$missing crashmail"
# make package (and its test): dependencies from the libraries the binary
# uses, and Debian's own checker of the package.
if have dpkg; then
  have dpkg-shlibdeps || missing="$missing dpkg-dev"
  have file || missing="$missing file"
  have lintian || missing="$missing lintian"
fi
[ -z "$missing" ] && exit 0
install $missing && exit 0
echo "Please install these packages:$missing" >&2
exit 1
