#!/bin/sh
# Builds the PPM reader's fuzz target with clang++ (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it over a fixed number of inputs,
# starting from the files of the reader tests. Exits non-zero on any crash,
# leak or sanitizer report; the input that caused it is kept in the work folder.
#
# Usage: run_ppm_reader_fuzz.sh build WORK-FOLDER
#            compiles the target and writes the seeds; empties the corpus
#        run_ppm_reader_fuzz.sh slice WORK-FOLDER RUNS [N]
#            one slice of RUNS inputs, going on from the corpus that the
#            slices before it grew; N numbers the slice in messages and seeds
#        run_ppm_reader_fuzz.sh [WORK-FOLDER] [RUNS]
#            both, RUNS (1000000) in slices of 100000 with a line after each
#   FUZZ_SEED=n fixes libFuzzer's random seed (slice N takes n + N).
#
# The test suite runs the slices as tests of their own, so that a long fuzz
# run reports progress and no test is silent for minutes.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
max_len=4096
slice_runs=100000

build() {  # work
    mkdir -p "$1"
    rm -rf "$1/seeds" "$1/corpus"
    mkdir -p "$1/seeds" "$1/corpus"
    common="-std=c++17 -g -O1 -I$root -I$root/tests/pattern"
    clang++ $common -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -o "$1/ppm_reader_fuzz" "$here/ppm_reader_fuzz.cpp" \
        "$root/pattern/ppm_reader.cpp" "$root/pattern/widen_pixels.cpp" \
        "$root/pattern/texture_image.cpp"
    clang++ $common -o "$1/write_seeds" "$here/write_seeds.cpp" "$root/tests/pattern/ppm_cases.cpp"
    "$1/write_seeds" "$1/seeds" "$max_len"
    echo "fuzz target built; $(ls "$1/seeds" | wc -l) seed files"
}

slice() {  # work runs number
    if [ ! -x "$1/ppm_reader_fuzz" ]; then
        echo "no fuzz target in $1: run '$0 build $1' first" >&2
        return 2
    fi
    # A header may ask for any size. Allocations above 64 MB come back null,
    # the way a machine without that memory answers, so the reader's
    # allocation failure is exercised instead of the fuzzer's memory limit
    # tripping.
    export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=64:detect_leaks=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    seed_flag=""
    if [ -n "${FUZZ_SEED:-}" ]; then seed_flag="-seed=$((FUZZ_SEED + $3))"; fi

    # ASan warns once for every allocation it refuses; those are expected,
    # so the log shown is the fuzzer's own with them counted instead of listed.
    log="$1/fuzz-$3.log"
    status=0
    "$1/ppm_reader_fuzz" $seed_flag -runs="$2" -max_len="$max_len" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$1/" -print_final_stats=1 \
        "$1/corpus" "$1/seeds" >"$log" 2>&1 || status=$?
    grep -v "WARNING: AddressSanitizer failed to allocate" "$log" || true
    echo "allocations refused as too large: $(grep -c "WARNING: AddressSanitizer failed to allocate" "$log" || true)"
    echo "slice $3: $2 inputs, corpus now $(ls "$1/corpus" | wc -l) files, fuzzer exit status: $status"
    return "$status"
}

case "${1:-}" in
build)
    build "$2"
    ;;
slice)
    slice "$2" "$3" "${4:-1}"
    ;;
*)
    work=${1:-${TMPDIR:-/tmp}/lumicor-ppm-fuzz}
    runs=${2:-1000000}
    build "$work"
    n=0
    while [ "$runs" -gt 0 ]; do
        n=$((n + 1))
        this=$slice_runs
        [ "$runs" -lt "$this" ] && this=$runs
        if ! slice "$work" "$this" "$n" >"$work/slice.out" 2>&1; then
            cat "$work/slice.out"
            exit 1
        fi
        tail -n 1 "$work/slice.out"
        runs=$((runs - this))
    done
    ;;
esac
