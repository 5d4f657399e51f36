#!/bin/sh
# Builds the PPM reader's fuzz target with clang++ (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a fixed number of inputs, starting
# from the files of the reader tests. Exits non-zero on any crash, leak or
# sanitizer report; the input that caused it is kept in the work folder.
#
# Usage: run_ppm_reader_fuzz.sh [work-folder] [runs]
#   FUZZ_SEED=n fixes libFuzzer's random seed (it is printed on every run).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${1:-${TMPDIR:-/tmp}/lumicor-ppm-fuzz}
runs=${2:-1000000}
max_len=4096

mkdir -p "$work"
rm -rf "$work/seeds" "$work/corpus"
mkdir -p "$work/seeds" "$work/corpus"

common="-std=c++17 -g -O1 -I$root -I$root/tests/pattern"
clang++ $common -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -o "$work/ppm_reader_fuzz" "$here/ppm_reader_fuzz.cpp" \
    "$root/pattern/ppm_reader.cpp" "$root/pattern/widen_pixels.cpp" \
    "$root/pattern/texture_image.cpp"
clang++ $common -o "$work/write_seeds" "$here/write_seeds.cpp" "$root/tests/pattern/ppm_cases.cpp"
"$work/write_seeds" "$work/seeds" "$max_len"

# A header may ask for any size. Allocations above 64 MB come back null, the
# way a machine without that memory answers, so the reader's allocation
# failure is exercised instead of the fuzzer's memory limit tripping.
export ASAN_OPTIONS="allocator_may_return_null=1:max_allocation_size_mb=64:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

seed_flag=""
if [ -n "${FUZZ_SEED:-}" ]; then seed_flag="-seed=$FUZZ_SEED"; fi

# ASan warns once for every allocation it refuses; those are expected, so the
# log shown is the fuzzer's own with them counted instead of listed.
status=0
"$work/ppm_reader_fuzz" $seed_flag -runs="$runs" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$work/" -print_final_stats=1 \
    "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1 || status=$?
grep -v "WARNING: AddressSanitizer failed to allocate" "$work/fuzz.log" || true
echo "allocations refused as too large: $(grep -c "WARNING: AddressSanitizer failed to allocate" "$work/fuzz.log" || true)"
echo "fuzzer exit status: $status"
exit "$status"
