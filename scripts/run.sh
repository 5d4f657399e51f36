#!/bin/sh
# Builds Lumicor and runs it on the simulated camera in a working folder of
# its own (run/sim/), or on the camera LUMICOR_CAMERA names (run/iidc/,
# run/aravis/, run/v4l2/, run/other/ for any other value; a real camera
# needs a real display; Aravis's in-process fake, aravis:Fake_1, runs
# without one, into run/aravis-fake/; LUMICOR_CAMERA=list only lists the
# cameras found). With a display the window opens for you. Without one,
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
case $camera in
list)
    # The cameras the program finds, then it ends: no window, no folder.
    echo "Camera: LUMICOR_CAMERA=list, the cameras the program finds"
    LUMICOR_CAMERA=list exec "$build/lumicor"
    ;;
sim)
    echo "Camera: simulated (LUMICOR_CAMERA=sim), the camera model filming the program's window"
    description="simulated (LUMICOR_CAMERA=sim), the camera model filming the program's window"
    folder=sim
    ;;
aravis:Fake_*)
    # Aravis's in-process fake films the window through the camera model.
    description="Aravis's in-process fake (LUMICOR_CAMERA=$camera), the camera model filming the program's window"
    echo "Camera: $description"
    folder=aravis-fake
    ;;
*)
    description="LUMICOR_CAMERA=$camera"
    echo "Camera: $description"
    case $camera in aravis*) folder=aravis ;; iidc*) folder=iidc ;; v4l2*) folder=v4l2 ;; *) folder=other ;; esac
    # A real camera films a real screen: a virtual one has nothing to show it.
    if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
        echo "A real camera needs a real display, with the camera pointed at the program's" >&2
        echo "window: run this in a desktop session (DISPLAY set). Without a camera," >&2
        echo "leave LUMICOR_CAMERA unset for the simulated one." >&2
        exit 1
    fi
    ;;
esac
run_lumicor "$runs/$folder" "$build/lumicor" "$build/tools/demo_picture/demo-picture" "$camera" "$description"
