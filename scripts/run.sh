#!/bin/sh
# Builds Lumicor and runs it on the simulated camera in a working folder of
# its own (run/). With a display the window opens for you. Without one, the
# program runs under Xvfb: the live view runs a few seconds, 'v' makes a
# recording, and the video and a picture of the run are left in run/.
# Installs only what building and running need; the test tools come with
# scripts/test.sh.
set -eu
cd "$(dirname "$0")/.."
top=$PWD

scripts/deps-run.sh
# A build folder that scripts/test.sh made keeps its tests; a new one is made
# without them, so their packages need not be installed.
tests=""
[ -f build/CMakeCache.txt ] || tests=-DLUMICOR_TESTS=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $tests
cmake --build build --target lumicor demo-picture -j "$(nproc)"

mkdir -p run
cp samples/telapeq.ppm run/
cd run

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Opening the window on $DISPLAY; keys: v records, 1-9 and 0 switch flags, Esc quits."
    LUMICOR_CAMERA=${LUMICOR_CAMERA:-sim} exec "$top/build/lumicor"
fi

exec "$top/scripts/with-display.sh" "$top/scripts/demo.sh" "$top/build/lumicor" \
    "$top/build/tools/demo_picture/demo-picture"
