#!/bin/sh
# Installs the Debian packages of one set, those that are missing.
# Usage: scripts/install-deps.sh [build|test]   (default: build)
#   build  what building kr_tints, kr_view and KR_TINTS.EXE needs: a C++
#          compiler, CMake and make.
#   test   the build set and every tool the tests use: GoogleTest, Python,
#          faketime, strace, DOSBox, clang with libFuzzer, the manual page
#          and package tools, the archivers, tmux, Chromium and a Japanese
#          font, the ja_JP locale's sources, Node.js with npm.
set -eu
build_set="cmake g++ make"
test_set="$build_set python3 libgtest-dev faketime strace dosbox clang libfuzzer-14-dev
  libclang-rt-14-dev mandoc groff-base man-db locales dpkg-dev lintian jlha-utils lhasa zip
  tmux chromium fonts-ipafont-gothic nodejs npm"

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
echo "installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# The build set takes no recommended extras (manual pages of the C library,
# ...): a first try should stay small. The test set takes what Debian
# recommends, as a developer's machine has it.
recommends=""
[ "${1:-build}" = build ] && recommends=--no-install-recommends
# shellcheck disable=SC2086
$sudo apt-get install -y -q $recommends $missing
