#!/bin/sh
# Drives a Lumicor run on the display in DISPLAY: live view for a few
# seconds, a screenshot, a recording with 'v', then Esc. Runs in the
# current folder, which must hold telapeq.ppm. The second argument is the
# LUMICOR_CAMERA to run with, sim when absent; empty leaves it unset (the
# first IIDC camera libdc1394 finds).
set -eu
program=$1
camera=${2-sim}
log=lumicor-output.txt

if [ -n "$camera" ]; then
    export LUMICOR_CAMERA="$camera"
else
    unset LUMICOR_CAMERA
fi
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
import -window "$window" live-view.png

xdotool key v
wait_for "AVI file created." 60
xdotool key Escape
status=0
wait "$pid" || status=$?

cat "$log"
echo
echo "Exit status: $status (Esc ends the program with 1)"
echo "Screenshot of the live view: $PWD/live-view.png"
echo "Recording:                   $PWD/input.avi"
echo "Program output:              $PWD/$log"
