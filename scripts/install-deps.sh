#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -eu
packages="cmake g++ make python3 libgtest-dev faketime strace dosbox clang libfuzzer-14-dev libclang-rt-14-dev mandoc groff-base man-db dpkg-dev lintian jlha-utils lhasa zip tmux chromium fonts-ipafont-gothic"
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q $missing
