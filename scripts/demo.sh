#!/bin/sh
# Drives a Lumicor run on the display in DISPLAY: live view for a few
# seconds, a grab of the window, a recording with 'v', then Esc; leaves
# lumicor-report.png, the recording report (every frame marked with its half
# and check, the halves as the camera saw them, a timing strip, the live
# view). Runs in the current folder, which must hold telapeq.ppm. Exits 0
# when the program ended by Esc, as it should; otherwise with its status.
#
# A recording the program gives up on (a camera unplugged, say) ends the
# demo at once, with the program's words and no report, exit status 1.
#
# Usage: demo.sh PROGRAM DEMO-PICTURE [CAMERA [DESCRIPTION]]
#   DEMO-PICTURE is build/tools/demo_picture/demo-picture. CAMERA is the
#   LUMICOR_CAMERA to run with, sim when absent; empty leaves it unset (the
#   first IIDC camera libdc1394 finds). DESCRIPTION names the camera in the
#   report's header, "LUMICOR_CAMERA=CAMERA" when absent.
set -eu
program=$1
picture=$2
camera=${3-sim}
description=${4:-LUMICOR_CAMERA=${camera:-unset}}
log=lumicor-output.txt
report=lumicor-report.png

if [ -n "$camera" ]; then
    export LUMICOR_CAMERA="$camera"
else
    unset LUMICOR_CAMERA
fi
rm -f live-view.ppm "$report"
"$program" >"$log" 2>&1 &
pid=$!

fail() {
    cat "$log"
    # The program's last line may have no newline ("Erro ao detectar a
    # camera."): ours goes on a line of its own.
    [ -z "$(tail -c 1 "$log")" ] || echo
    echo "$1" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
}

# Waits for text in the program's output, saying every few seconds that it
# still waits, so a slow machine is not mistaken for a hung one. A line that
# matches the pattern GIVE-UP (when given) ends the wait too: the caller
# looks which came.
wait_for() {  # text, seconds, what is going on[, give-up]
    n=0
    while ! grep -q "$1" "$log" && ! { [ -n "${4:-}" ] && grep -q "$4" "$log"; }; do
        n=$((n + 1))
        if [ "$n" -gt $(($2 * 10)) ] || ! kill -0 "$pid" 2>/dev/null; then
            fail "Lumicor did not print \"$1\""
        fi
        [ $((n % 30)) -eq 0 ] && echo "... $3 ($((n / 10)) s)"
        sleep 0.1
    done
}

echo "Starting Lumicor (pid $pid); its output follows when it ends."
# Looked for a tenth of a second at a time, so a program that ended before
# its window came (no camera, say) is noticed at once.
n=0
window=
while [ -z "$window" ]; do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; fail "Lumicor ended before its window came up."; }
    [ "$n" -lt 300 ] || fail "No \"GLUT Camera\" window came up within 30 s."
    window=$(xdotool search --pid "$pid" --name '^GLUT Camera$' 2>/dev/null | head -n 1) || true
    n=$((n + 1))
    [ -n "$window" ] || sleep 0.1
done
xdotool windowfocus --sync "$window"
echo "Window up; the live view runs for 3 s."
sleep 3
"$picture" grab "$window" live-view.ppm

echo "Pressing v: a recording of 60 frames (the first one measures the rig, some seconds)."
xdotool key v
wait_for "capturando imagens" 30 "waiting for the recording to start"
# The lines of a recording that ends without a video ("Error: the camera
# delivered 0 of the 60 frames; no video file written.", ...).
gave_up='no video file written\.$\|^Error creating video file\.$\|^Error writing video file\.$\|^Error allocating memory for the frames\.$'
wait_for "AVI file created." 60 "recording" "$gave_up"
if ! grep -q "AVI file created." "$log"; then
    xdotool key Escape
    wait "$pid" || true
    rm -f live-view.ppm
    echo
    cat "$log"
    echo
    echo "The recording failed: $(grep "$gave_up" "$log" | head -n 1)" >&2
    echo "No video was written, so there is no report; the program's output: $PWD/$log" >&2
    exit 1
fi
echo "Recording written; pressing Esc."
xdotool key Escape
status=0
wait "$pid" || status=$?

echo "Making the recording report."
"$picture" report input.avi input-timing.txt telapeq.ppm "$report" live-view.ppm \
    --camera "$description" --program-output "$log" >/dev/null
rm -f live-view.ppm

echo
cat "$log"
echo
if [ "$status" -eq 1 ] && grep -q "^Terminating\.\.\.$" "$log"; then
    echo "Lumicor ended normally, by Esc (its exit status is 1 by design)."
    status=0
else
    echo "Lumicor failed: exit status $status, and no Esc ending." >&2
fi
echo "Recording report:   $PWD/$report"
echo "Recording:          $PWD/input.avi (60 frames, played at 15 frames/s)"
echo "Its frame timing:   $PWD/input-timing.txt"
echo "Program output:     $PWD/$log"
echo
echo "In the report, the header names the camera, its mode, when it recorded,"
echo "the capture's and the writing's times and how many frames passed. Every"
echo "frame of the video is framed in the colour of the pattern half it was"
echo "taken under (blue: half 0, orange: half 1), beside the two halves as a"
echo "frame should show them. The small tile is the live view: the camera films"
echo "the program's own window, which shows the camera's picture, so it holds"
echo "ever smaller, darker grey squares and the moving mark the camera model draws."
echo "Below, one row a frame: when its half was sent, and when it was stamped,"
echo "from the capture's start."
exit "$status"
