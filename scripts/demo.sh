#!/bin/sh
# Drives a Lumicor run on the display in DISPLAY: live view for a few
# seconds, a grab of the window, a recording with 'v', then Esc; leaves
# lumicor-run.png, one picture of the live view, the pattern's two halves and
# the recording's first frames. Runs in the current folder, which must hold
# telapeq.ppm.
#
# Usage: demo.sh PROGRAM DEMO-PICTURE [CAMERA]
#   DEMO-PICTURE is build/tools/demo_picture/demo-picture. CAMERA is the
#   LUMICOR_CAMERA to run with, sim when absent; empty leaves it unset (the
#   first IIDC camera libdc1394 finds).
set -eu
program=$1
picture=$2
camera=${3-sim}
log=lumicor-output.txt

if [ -n "$camera" ]; then
    export LUMICOR_CAMERA="$camera"
else
    unset LUMICOR_CAMERA
fi
rm -f live-view.ppm lumicor-run.png
"$program" >"$log" 2>&1 &
pid=$!

wait_for() {  # text, seconds
    n=0
    while ! grep -q "$1" "$log"; do
        n=$((n + 1))
        if [ "$n" -gt $(($2 * 10)) ] || ! kill -0 "$pid" 2>/dev/null; then
            cat "$log"
            echo "Lumicor did not print \"$1\"" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
        sleep 0.1
    done
}

window=$(timeout 30 xdotool search --sync --name '^GLUT Camera$' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 3
"$picture" grab "$window" live-view.ppm

xdotool key v
wait_for "AVI file created." 60
xdotool key Escape
status=0
wait "$pid" || status=$?

"$picture" sheet live-view.ppm telapeq.ppm input.avi input-timing.txt lumicor-run.png >/dev/null
rm -f live-view.ppm

cat "$log"
echo
echo "Exit status: $status (Esc ends the program with 1)"
echo "Picture of the run: $PWD/lumicor-run.png"
echo "Recording:          $PWD/input.avi (60 frames, played at 15 frames/s)"
echo "Its frame timing:   $PWD/input-timing.txt"
echo "Program output:     $PWD/$log"
echo
echo "The picture's live view is what the camera saw of the window just before"
echo "the recording. A simulated or emulated camera films this program's own"
echo "window, which shows the camera's picture: a picture of itself, so it stays"
echo "black, and the small mark the model draws moving leaves a trail of dots."
echo "During the recording the camera sees the pattern halves instead: below the"
echo "live view are the two halves and the video's first frames, each framed in"
echo "the colour of the half it was taken under."
