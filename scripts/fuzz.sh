#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang and AddressSanitizer in build/fuzz (or
# FUZZ_BUILD), then runs each from its seed corpus (tests/fuzz/corpus/<target>) for
# FUZZ_SECONDS seconds (60 by default), as many at once as there are cores (JOBS). A crash,
# an input that takes more than 10 seconds or a failed check ends the script with a
# non-zero status and that fuzzer's output; the input that caused it is kept in the
# build's artifacts folder. Inputs may be as long as the reader takes from the first run
# on, and are built with a dictionary of our element and attribute names. (An input of the
# largest size takes up to a few seconds in this build when several readers parse it, as
# the settings target does, so the time limit cannot be much lower.)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
FUZZ_BUILD="${FUZZ_BUILD:-$ROOT/build/fuzz}"
TARGETS=(state preset settings notifications standalone-settings)
# The longest input each target's reader takes (boundary/SafeXml.h, core/PluginNotifications.h):
# a document of maximumXmlBytes, a host state block of maximumStateBinaryBytes, a
# notifications reply of maximumReplyBytes.
declare -A MAX_LEN=([state]=1048585 [preset]=1048576 [settings]=1048576 [notifications]=65536
    [standalone-settings]=1048576)

bash "$ROOT/scripts/setup.sh"

CC=clang-14 CXX=clang++-14 configure_build "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DRAVO_FUZZ=ON -DRAVO_BUILD_TESTS=OFF -DRAVO_BUILD_BENCHMARKS=OFF -DRAVO_BUILD_TOOLS=OFF
cmake --build "$FUZZ_BUILD" -j "$JOBS" --target "${TARGETS[@]/#/ravo_fuzz_}"

mkdir -p "$FUZZ_BUILD/artifacts" "$FUZZ_BUILD/logs"

# fuzz_one TARGET: one target's run, its output in logs/TARGET.log and its exit status in
# logs/TARGET.status. New inputs go into a working corpus in the build folder; the committed
# seeds stay as they are.
fuzz_one() {
    local target="$1"
    local work="$FUZZ_BUILD/corpus/$target" log="$FUZZ_BUILD/logs/$target"
    mkdir -p "$work"
    # One input exactly as long as the reader takes, whatever the mutations reach in the
    # time given: the largest seed, padded with blanks after its end (or cut) to the cap.
    local largest max="${MAX_LEN[$target]}"
    largest=$(find "$ROOT/tests/fuzz/corpus/$target" -type f -printf '%s %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
    cp "$largest" "$work/at-the-cap"
    local pad=$((max - $(stat -c %s "$largest")))
    if [ "$pad" -gt 0 ]; then
        head -c "$pad" /dev/zero | tr '\0' ' ' >> "$work/at-the-cap"
    else
        truncate -s "$max" "$work/at-the-cap"
    fi
    if ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_odr_violation=0" \
        "$FUZZ_BUILD/fuzz/ravo_fuzz_$target" "$work" "$ROOT/tests/fuzz/corpus/$target" \
        -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=4096 \
        -max_len="${MAX_LEN[$target]}" -len_control=0 -dict="$ROOT/tests/fuzz/xml.dict" \
        -artifact_prefix="$FUZZ_BUILD/artifacts/$target-" -print_final_stats=1 > "$log.log" 2>&1; then
        echo 0 > "$log.status"
    else
        echo $? > "$log.status"
    fi
}

# Each fuzzer is one process on one core: they run side by side, as many at once as there
# are cores, and each still has FUZZ_SECONDS of a core to itself.
rm -f "$FUZZ_BUILD"/logs/*.status
for target in "${TARGETS[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
        wait -n || true
    done
    echo "Fuzzing $target for $FUZZ_SECONDS s"
    fuzz_one "$target" &
done
wait

failed=0
for target in "${TARGETS[@]}"; do
    log="$FUZZ_BUILD/logs/$target"
    if [ "$(cat "$log.status" 2>/dev/null || echo missing)" = 0 ]; then
        echo "== $target"
        grep -E '^(Done |stat::)' "$log.log" || true
        echo "largest input in its corpus: $(find "$FUZZ_BUILD/corpus/$target" "$ROOT/tests/fuzz/corpus/$target" \
            -type f -printf '%s\n' | sort -n | tail -n 1) bytes"
    else
        echo "== $target FAILED (status $(cat "$log.status" 2>/dev/null || echo missing)); its output:"
        tail -n 80 "$log.log"
        failed=1
    fi
done
if [ "$failed" -ne 0 ]; then
    echo "Fuzzing found a fault: the inputs are in $FUZZ_BUILD/artifacts"
    exit 1
fi
echo "Fuzzing found nothing"
