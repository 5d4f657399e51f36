#!/bin/sh
# Installs, with apt-get, what building, running and testing Lumicor need:
# the packages of scripts/deps-run.sh and the test tools below, only those
# that are missing (debhelper, lintian and man-db build and check the
# Debian package). scripts/test.sh and scripts/bench.sh start with it.
set -eu

TEST_PACKAGES="
imagemagick ffmpeg python3
aravis-tools-cli aravis-tools iproute2
googletest libgtest-dev libgmock-dev libbenchmark-dev
clang libclang-rt-14-dev valgrind strace
debhelper lintian man-db
"

# Root, asked to install what is missing, is pointed at this script.
LUMICOR_DEPS_SCRIPT="$(cd "$(dirname "$0")" && pwd)/deps.sh"
export LUMICOR_DEPS_SCRIPT
exec "$(dirname "$0")/deps-run.sh" $TEST_PACKAGES
