# Sourced by scripts/run.sh and scripts/run-emulated.sh: runs the program in
# a results folder of its own and turns its normal end (Esc, exit status 1
# after "Terminating...") into success, so `scripts/run.sh && ...` works.
# Other ends stay failures.

# build_lumicor TARGET...
#   Installs what building and running need, then builds the targets in
#   $build (LUMICOR_BUILD_DIR, build/ by default); sets $build and $runs
#   (LUMICOR_RUN_DIR, run/ by default). Run from the project's top, $top.
build_lumicor() {
    build=${LUMICOR_BUILD_DIR:-build}
    case $build in /*) ;; *) build=$top/$build ;; esac
    runs=${LUMICOR_RUN_DIR:-run}

    scripts/deps-run.sh
    # A build folder that scripts/test.sh made keeps its tests; a new one is
    # made without them, so their packages need not be installed.
    tests=""
    [ -f "$build/CMakeCache.txt" ] || tests=-DLUMICOR_TESTS=OFF
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release $tests
    cmake --build "$build" --target "$@" -j "$(nproc)"
}

# run_lumicor FOLDER PROGRAM DEMO-PICTURE CAMERA
#   CAMERA is the LUMICOR_CAMERA value, empty to leave it unset.
run_lumicor() {
    folder=$1 program=$2 picture=$3 camera=$4
    mkdir -p "$folder"
    cp samples/telapeq.ppm "$folder/"
    cd "$folder"
    echo "Results go to $PWD"

    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        echo "Opening the window on $DISPLAY; keys: v records, 1-9 and 0 switch flags, Esc quits."
        if [ -n "$camera" ]; then export LUMICOR_CAMERA="$camera"; else unset LUMICOR_CAMERA; fi
        # The output is shown as it comes and kept, to tell Esc from a failure.
        { s=0; "$program" || s=$?; echo "$s" >.lumicor-status; } 2>&1 | tee lumicor-output.txt
        status=$(cat .lumicor-status)
        rm -f .lumicor-status
        if [ "$status" -eq 1 ] && grep -q "^Terminating\.\.\.$" lumicor-output.txt; then
            echo "Lumicor ended normally, by Esc (its exit status is 1 by design)."
            if [ -f input.avi ]; then
                "$picture" report input.avi input-timing.txt telapeq.ppm lumicor-report.png >/dev/null &&
                    echo "Recording report: $PWD/lumicor-report.png"
            fi
            return 0
        fi
        # After "Erro ao detectar a camera.", which ends with no newline.
        [ -z "$(tail -c 1 lumicor-output.txt)" ] || echo
        echo "Lumicor failed with exit status $status." >&2
        return "$status"
    fi

    echo "No display: running under Xvfb, with a recording made for you."
    "$top/scripts/with-display.sh" "$top/scripts/demo.sh" "$program" "$picture" "$camera"
}
