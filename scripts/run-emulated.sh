#!/bin/sh
# Builds Lumicor and the emulated USB IIDC camera, and runs the program on
# that camera through the real libdc1394, in run/emulated/ with the sample
# pattern: LUMICOR_CAMERA unset, our libusb-1.0.so.0 first on
# LD_LIBRARY_PATH. With a display the window opens for you; without one, the
# live view runs a few seconds under Xvfb, 'v' makes a recording, and the
# video and its report are left in run/emulated/, as scripts/run.sh does
# with the simulated camera. Exits 0 when the program ended by Esc.
# LUMICOR_BUILD_DIR picks another build folder than build/, LUMICOR_RUN_DIR
# another results folder than run/.
set -eu
cd "$(dirname "$0")/.."
top=$PWD

. scripts/run-common.sh
build_lumicor lumicor iidc-emulator demo-picture

unset LUMICOR_CAMERA
LD_LIBRARY_PATH="$build/tools/iidc_emulator${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH

# What the dynamic linker will load, so the output shows the real libdc1394
# above our libusb stand-in rather than asserting it.
libs=$(ldd "$build/lumicor")
dc1394=$(printf '%s\n' "$libs" | sed -n 's/.*libdc1394[^ ]* => \([^ ]*\).*/\1/p')
usb=$(printf '%s\n' "$libs" | sed -n 's/.*libusb-1\.0[^ ]* => \([^ ]*\).*/\1/p')
description="emulated USB IIDC camera through libdc1394 (LUMICOR_CAMERA unset)"
echo "Camera: $description"
echo "  libdc1394: ${dc1394:-not found}"
echo "  libusb-1.0 (the emulated camera): ${usb:-not found}"

run_lumicor "$runs/emulated" "$build/lumicor" "$build/tools/demo_picture/demo-picture" "" "$description"
