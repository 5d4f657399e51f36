#!/bin/sh
# Builds Lumicor with its tests and runs every test through CTest, under a
# private Xvfb when no display is available. Installs what is missing first.
set -eu
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=$(nproc)
# A second build with AddressSanitizer/LeakSanitizer, for the end-to-end
# recording that checks the program for memory errors and leaks.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMICOR_SANITIZE=ON -DLUMICOR_TESTS=OFF
cmake --build build-asan --target lumicor -j "$jobs"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUMICOR_ASAN_BINARY="$PWD/build-asan/lumicor"
cmake --build build -j "$jobs"

scripts/with-display.sh ctest --test-dir build --output-on-failure "$@"
