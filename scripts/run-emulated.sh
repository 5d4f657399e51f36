#!/bin/sh
# Builds Lumicor and the emulated USB IIDC camera, and runs the program on
# that camera through the real libdc1394, in run/ with the sample pattern:
# LUMICOR_CAMERA unset, our libusb-1.0.so.0 first on LD_LIBRARY_PATH. With a
# display the window opens for you; without one, the live view runs a few
# seconds under Xvfb, 'v' makes a recording, and the video and a picture of
# the run are left in run/, as scripts/run.sh does with the simulated camera.
# LUMICOR_BUILD_DIR picks another build folder than build/.
set -eu
cd "$(dirname "$0")/.."
top=$PWD

build=${LUMICOR_BUILD_DIR:-build}

scripts/deps-run.sh
tests=""
[ -f "$build/CMakeCache.txt" ] || tests=-DLUMICOR_TESTS=OFF
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release $tests
cmake --build "$build" --target lumicor iidc-emulator demo-picture -j "$(nproc)"

mkdir -p run
cp samples/telapeq.ppm run/
cd run

unset LUMICOR_CAMERA
LD_LIBRARY_PATH="$top/$build/emulator${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Opening the window on $DISPLAY with the emulated camera; keys: v records, 1-9 and 0 switch flags, Esc quits."
    exec "$top/$build/lumicor"
fi

exec "$top/scripts/with-display.sh" "$top/scripts/demo.sh" "$top/$build/lumicor" \
    "$top/$build/tools/demo_picture/demo-picture" ""
