#!/bin/sh
# Makes sure the tools that build and test TAVLORIX are present. On a Debian
# machine where apt-get can be used, it installs what is missing; otherwise it
# names the packages to install.
missing=""
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || missing="$missing cmake"
have ninja || missing="$missing ninja-build"
have g++ || missing="$missing g++"
# The thread-safety build of make test.
have clang++ || missing="$missing clang"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
have tmux || missing="$missing tmux"
have man || missing="$missing man-db"
# make package (and its test): dependencies from the libraries the binary
# uses, and Debian's own checker of the package.
if have dpkg; then
  have dpkg-shlibdeps || missing="$missing dpkg-dev"
  have file || missing="$missing file"
  have lintian || missing="$missing lintian"
fi
[ -z "$missing" ] && exit 0

if have apt-get && [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null && exit 0
elif have apt-get && have sudo; then
  echo "Installing:$missing"
  sudo apt-get update -qq >/dev/null && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null && exit 0
fi
echo "Please install these packages:$missing" >&2
exit 1
