#!/bin/sh
# Builds and runs the benchmarks, under a private Xvfb when there is no
# display. Extra arguments go to every benchmark binary.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target live_view_bench record_bench ppm_reader_bench -j "$(nproc)"
for b in live_view_bench record_bench ppm_reader_bench; do
    scripts/with-display.sh "build/bench/$b" "$@"
done
