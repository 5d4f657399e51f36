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
    keep_clone_owned "$build"
    # A build folder that scripts/test.sh made keeps its tests; a new one is
    # made without them, so their packages need not be installed.
    tests=""
    [ -f "$build/CMakeCache.txt" ] || tests=-DLUMICOR_TESTS=OFF
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release $tests
    cmake --build "$build" --target "$@" -j "$(nproc)"
    give_back "$build"
}

# keep_clone_owned FOLDER...
#   Root running the scripts inside another user's clone (su, then the
#   command) would leave root's files there: a build/ whose CMakeCache.txt
#   that user's next run cannot write, results they cannot remove. Such
#   folders inside the clone are handed back to the clone's owner when the
#   script ends (and give_back does it at once, for the build).
keep_clone_owned() {
    [ "$(id -u)" -eq 0 ] || return 0
    owner=$(stat -c %u:%g "$top")
    [ "${owner%%:*}" -ne 0 ] || return 0
    [ -n "${owned:-}" ] ||
        echo "Running as root in a clone that user $(stat -c %U "$top") owns: what this makes in it stays theirs."
    # One folder a line, so that a clone whose path holds spaces is handed
    # back whole.
    for f in "$@"; do
        owned="${owned:+$owned
}$f"
    done
    trap give_back_owned EXIT
}

give_back_owned() {
    set -f
    old_ifs=$IFS
    IFS='
'
    # shellcheck disable=SC2086
    give_back $owned
    IFS=$old_ifs
    set +f
}

give_back() {
    [ "$(id -u)" -eq 0 ] && [ -n "${owner:-}" ] || return 0
    for f in "$@"; do
        case $f in /*) ;; *) f=$top/$f ;; esac
        case $f in "$top"/*) [ -e "$f" ] && chown -R "$owner" "$f" ;; esac
    done
    return 0
}

# no_camera_help LOG
#   What to do when the program found no camera (its "Erro ao detectar a
#   camera." or a backend's line of why), said after its own words.
no_camera_help() {
    grep -q "Erro ao detectar a camera" "$1" || return 0
    cat >&2 <<EOM
No camera was found. Check that:
  - the camera is plugged in (and powered, for GigE on the same subnet);
  - your user may open it: its device node, the video group, a udev rule
    ($top/docs/real-cameras.md, "Let your user reach the camera");
  - the program sees it: LUMICOR_CAMERA=list $top/scripts/run.sh
    lists every camera found, and the value that opens each.
Without a camera, leave LUMICOR_CAMERA unset for the simulated one.
EOM
}

# run_lumicor FOLDER PROGRAM DEMO-PICTURE CAMERA DESCRIPTION
#   CAMERA is the LUMICOR_CAMERA value, empty to leave it unset; the
#   recording report's header names the camera by DESCRIPTION.
run_lumicor() {
    folder=$1 program=$2 picture=$3 camera=$4 description=$5
    mkdir -p "$folder"
    keep_clone_owned "$runs"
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
            # Only a video this run wrote: an older input.avi is not this run's.
            if grep -q "^AVI file created\.$" lumicor-output.txt; then
                "$picture" report input.avi input-timing.txt telapeq.ppm lumicor-report.png \
                    --camera "$description" --program-output lumicor-output.txt >/dev/null &&
                    echo "Recording report: $PWD/lumicor-report.png"
            else
                echo "No recording was written in this run, so no report."
            fi
            return 0
        fi
        # After "Erro ao detectar a camera.", which ends with no newline.
        [ -z "$(tail -c 1 lumicor-output.txt)" ] || echo
        echo "Lumicor failed with exit status $status." >&2
        no_camera_help lumicor-output.txt
        return "$status"
    fi

    echo "No display: running under Xvfb, with a recording made for you."
    "$top/scripts/with-display.sh" "$top/scripts/demo.sh" "$program" "$picture" "$camera" "$description"
}
