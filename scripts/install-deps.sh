#!/bin/sh
# Installs the Debian packages of one set, those that are missing.
# Usage: scripts/install-deps.sh [build|test]   (default: build)
#   build  what building kr_tints, kr_view and KR_TINTS.EXE needs: a C++
#          compiler, CMake and make.
#   test   the build set and every tool the tests use: GoogleTest, Python,
#          faketime, strace, DOSBox, clang with libFuzzer, the manual page
#          and package tools, the archivers, tmux, Chromium and a Japanese
#          font, the ja_JP locale's sources, Node.js with npm (and the
#          certificates its downloads need), hardening-check
#          (devscripts) and bash-completion.
set -eu
build_set="cmake g++ make"
test_set="$build_set python3 libgtest-dev faketime strace dosbox clang libfuzzer-14-dev
  libclang-rt-14-dev mandoc groff-base man-db locales dpkg-dev lintian jlha-utils lhasa zip
  tmux chromium fonts-ipafont-gothic nodejs npm ca-certificates devscripts bash-completion"

case "${1:-build}" in
  build) packages=$build_set ;;
  test) packages=$test_set ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

# Node.js and npm may have come another way (a Node.js release that bundles
# npm and conflicts with Debian's): their commands on PATH count.
command_of() {
  case $1 in
    nodejs) echo node ;;
    npm) echo npm ;;
  esac
}
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" && continue
  command=$(command_of "$package")
  [ -n "$command" ] && command -v "$command" >/dev/null 2>&1 && continue
  missing="$missing $package"
done
[ -z "$missing" ] && exit 0
# Neither set takes recommended extras (manual pages of the C library, a
# desktop's power and policy services, a terminal emulator, ...): every
# build and test runs without them.
install="apt-get install -y -q --no-install-recommends$missing"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "$0: these Debian packages are missing:$missing" >&2
    echo "$0: sudo is not installed; run as root: apt-get update && $install" >&2
    echo "$0: then run $0 ${1:-build} again" >&2
    exit 1
  fi
  sudo=sudo
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo $install
