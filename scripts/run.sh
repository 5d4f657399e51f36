#!/bin/sh
# Builds Lumicor and runs it on the simulated camera in a working folder of
# its own (run/sim/). With a display the window opens for you. Without one,
# the program runs under Xvfb: the live view runs a few seconds, 'v' makes a
# recording, and the video and its report are left in run/sim/. Exits 0 when
# the program ended by Esc. Installs only what building and running need; the
# test tools come with scripts/test.sh. LUMICOR_BUILD_DIR picks another build
# folder than build/, LUMICOR_RUN_DIR another results folder than run/.
set -eu
cd "$(dirname "$0")/.."
top=$PWD

. scripts/run-common.sh
build_lumicor lumicor demo-picture

camera=${LUMICOR_CAMERA:-sim}
if [ "$camera" = sim ]; then
    echo "Camera: simulated (LUMICOR_CAMERA=sim), the camera model filming the program's window"
else
    echo "Camera: LUMICOR_CAMERA=$camera"
fi
run_lumicor "$runs/sim" "$build/lumicor" "$build/tools/demo_picture/demo-picture" "$camera"
