#!/bin/sh
# Builds Lumicor and runs it on the simulated camera in a working folder of
# its own (run/). With a display the window opens for you. Without one, the
# program runs under Xvfb: the live view runs a few seconds, 'v' makes a
# recording, and a screenshot and the video are left in run/.
set -eu
cd "$(dirname "$0")/.."
top=$PWD

scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target lumicor -j "$(nproc)"

mkdir -p run
cp samples/telapeq.ppm run/
cd run

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "Opening the window on $DISPLAY; keys: v records, 1-9 and 0 switch flags, Esc quits."
    LUMICOR_CAMERA=${LUMICOR_CAMERA:-sim} exec "$top/build/lumicor"
fi

exec "$top/scripts/with-display.sh" "$top/scripts/demo.sh" "$top/build/lumicor"
