#!/bin/sh
# Builds and runs the benchmarks, under a private Xvfb when there is no
# display. Extra arguments go to every benchmark binary. After the live
# view's and the PPM reader's, the capture on the table of virtual rigs
# (tools/rig_sim/), in virtual time, and on its drifting rigs (59.94 Hz
# first) over ten recordings in one process. The recording's
# capture phase runs on the sim camera, on the emulated USB IIDC camera and
# on Aravis's in-process fake, each at the camera model's defaults and on a
# slow, jittery rig; the sim and the emulated camera also with a harsh
# sensor (noise 4, 3% flicker), on a link that damages 30% of the frames,
# on a shaky mount (each frame's picture up to 2 pixels off) and before a
# display that stalls now and then. The
# emulated camera and Aravis run in a network namespace with only loopback
# up, where Aravis's discovery cannot leave the machine. Then
# the cameras as they come: the emulated camera's other profiles, and
# Aravis's fake on its 2048 x 2048 sensor in Mono8 and in a Bayer format.
# Last, the emulated webcam: the live view in YUYV and MJPEG, and the
# capture. LUMICOR_BUILD_DIR picks another build folder than build/.
set -eu
cd "$(dirname "$0")/.."
build=${LUMICOR_BUILD_DIR:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
scripts/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMICOR_TESTS=ON
cmake --build "$build" --target live_view_bench record_bench ppm_reader_bench rig_table_bench \
    iidc-emulator v4l2-webcam \
    -j "$(nproc)"
for b in live_view_bench ppm_reader_bench; do
    scripts/with-display.sh "$build/bench/$b" "$@"
done
# The capture in virtual time: the table of rigs as ratios to each rig's
# best, the drifting rigs' ten recordings each as ratios to their own
# bests (their mean and the worst), and a recording's CPU against copying
# its frames. No display.
echo "== the capture on virtual rigs"
"$build/bench/rig_table_bench" "$@"
in_netns="unshare -n tests/e2e/in_netns.sh"
stressed="LUMICOR_SIM_DISPLAY_LATENCY_MS=50 LUMICOR_SIM_EXPOSURE_MS=25 LUMICOR_SIM_JITTER_MS=3"
for rig in defaults stressed; do
    settings=""
    [ "$rig" = stressed ] && settings=$stressed
    echo "== recording on the sim camera, $rig"
    env $settings LUMICOR_CAMERA=sim scripts/with-display.sh $build/bench/record_bench "$@"
    echo "== capture on the emulated USB IIDC camera, $rig"
    env $settings LUMICOR_CAMERA=iidc LD_LIBRARY_PATH="$build/tools/iidc_emulator" \
        scripts/with-display.sh $in_netns $build/bench/record_bench --benchmark_filter=Capture "$@"
    echo "== capture on Aravis's fake camera (Fake_1), $rig"
    env $settings LUMICOR_CAMERA=aravis:Fake_1 \
        scripts/with-display.sh $in_netns $build/bench/record_bench --benchmark_filter=Capture "$@"
done
# Cameras that lack the mode the program asks for: each is held to 60 of its
# own periods (26.7 frames/s for the Format 7 sensor, 60 for mode1at60).
for profile in mono640 mode1at60 format7; do
    echo "== capture on the emulated USB IIDC camera, profile $profile"
    env LUMICOR_EMULATOR_PROFILE=$profile LUMICOR_CAMERA=iidc \
        LD_LIBRARY_PATH="$build/tools/iidc_emulator" \
        scripts/with-display.sh $in_netns $build/bench/record_bench --benchmark_filter=Capture "$@"
done
for formats in Mono8 BayerGB8; do
    echo "== capture on Aravis's fake camera (Fake_1), 2048 x 2048 sensor, $formats only"
    env LUMICOR_SIM_ARAVIS_SENSOR=2048x2048 LUMICOR_SIM_ARAVIS_FORMATS=$formats \
        LUMICOR_CAMERA=aravis:Fake_1 \
        scripts/with-display.sh $in_netns $build/bench/record_bench --benchmark_filter=Capture "$@"
done
# shaky: a mount that moves every frame's picture by up to 2 pixels.
# stalling: a display that drops its refreshes for 60 ms twice a second.
for rig in harsh damaged shaky stalling; do
    settings="LUMICOR_SIM_NOISE=4 LUMICOR_SIM_FLICKER_PERCENT=3"
    [ "$rig" = damaged ] && settings="LUMICOR_SIM_FRAMES_DAMAGED=300"
    [ "$rig" = shaky ] && settings="LUMICOR_SIM_SHAKE_PX=2"
    [ "$rig" = stalling ] && settings="LUMICOR_SIM_DISPLAY_STALL_MS=60 LUMICOR_SIM_DISPLAY_STALL_EVERY_MS=500"
    echo "== capture on the sim camera, $rig"
    env $settings LUMICOR_CAMERA=sim scripts/with-display.sh $build/bench/record_bench \
        --benchmark_filter=Capture "$@"
    echo "== capture on the emulated USB IIDC camera, $rig"
    env $settings LUMICOR_CAMERA=iidc LD_LIBRARY_PATH="$build/tools/iidc_emulator" \
        scripts/with-display.sh $in_netns $build/bench/record_bench --benchmark_filter=Capture "$@"
done
# The emulated webcam beneath libv4l2, preloaded into the benchmark alone
# (not into Xvfb): the live view's CPU with YUYV (vga, 320 x 240) and with
# MJPEG decoding and scaling (hd, 640 x 480), and the capture on its default
# profile, whose rolling shutter needs about two periods a frame.
webcam="env LD_PRELOAD=$build/tools/v4l2_emulator/libv4l2-webcam.so LUMICOR_CAMERA=v4l2"
for profile in vga hd; do
    echo "== live view on the emulated webcam, profile $profile"
    scripts/with-display.sh $webcam LUMICOR_WEBCAM_PROFILE=$profile $build/bench/live_view_bench \
        --benchmark_filter=LiveViewPass "$@"
done
echo "== capture on the emulated webcam, profile vga"
scripts/with-display.sh $webcam LUMICOR_WEBCAM_PROFILE=vga $build/bench/record_bench \
    --benchmark_filter=Capture "$@"
