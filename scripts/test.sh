#!/bin/bash
# Builds Lumicor with its tests and runs every test through CTest, under a
# private Xvfb when no display is available. Installs what is missing first
# (scripts/deps.sh). Extra arguments go to ctest.
#
# No step stays silent for long: a fresh machine spends minutes in apt-get,
# and some tests run for most of a minute with CTest showing nothing until
# they end. When no line has come for HEARTBEAT seconds (20), a line says
# what is still running.
set -euo pipefail
cd "$(dirname "$0")/.."

heartbeat=${HEARTBEAT:-20}

# Passes lines through; on a quiet spell names the CTest test that is running
# (from its "Start N: name" line) or the last line seen.
heartbeat() {
    local line="" pending="" last="" running="" quiet=0 status
    while :; do
        if IFS= read -r -t "$heartbeat" line; then
            line=$pending$line
            pending=""
            printf '%s\n' "$line"
            case $line in
            *"Start "*:*) running=${line##*: } ;;
            *"Test #"*) running="" ;;
            esac
            last=$line
            quiet=0
        else
            status=$?
            pending=$pending$line  # a last line without its newline, or one cut by the time-out
            [ "$status" -gt 128 ] || break  # end of input
            quiet=$((quiet + heartbeat))
            if [ -n "$running" ]; then
                echo "... test $running still running (${quiet} s)"
            else
                echo "... still working (${quiet} s since: ${last:0:72})"
            fi
        fi
    done
    [ -z "$pending" ] || printf '%s\n' "$pending"
}

build_and_test() {
    scripts/deps.sh

    local jobs
    jobs=$(nproc)
    # A second build with AddressSanitizer/LeakSanitizer, for the end-to-end
    # recording that checks the program for memory errors and leaks.
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMICOR_SANITIZE=ON -DLUMICOR_TESTS=OFF
    cmake --build build-asan --target lumicor -j "$jobs"

    # LUMICOR_TESTS is named: scripts/run.sh may have made build/ without them.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUMICOR_TESTS=ON \
        -DLUMICOR_ASAN_BINARY="$PWD/build-asan/lumicor"
    cmake --build build -j "$jobs"

    scripts/with-display.sh ctest --test-dir build --output-on-failure "$@"
}

# Root testing inside another user's clone leaves build/ and build-asan/ theirs.
top=$PWD
. scripts/run-common.sh
keep_clone_owned build build-asan

build_and_test "$@" 2>&1 | heartbeat
