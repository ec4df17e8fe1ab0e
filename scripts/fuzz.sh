#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang and AddressSanitizer in build/fuzz (or
# FUZZ_BUILD), then runs each from its seed corpus (tests/fuzz/corpus/<target>) for
# FUZZ_SECONDS seconds (60 by default). A crash, a hang or a failed check stops the script
# with a non-zero status; the input that caused it is kept in the build's artifacts folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
FUZZ_BUILD="${FUZZ_BUILD:-$ROOT/build/fuzz}"
TARGETS=(state preset settings notifications standalone-settings)

bash "$ROOT/scripts/setup.sh"

CC=clang-14 CXX=clang++-14 configure_build "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DRAVO_FUZZ=ON -DRAVO_BUILD_TESTS=OFF -DRAVO_BUILD_BENCHMARKS=OFF -DRAVO_BUILD_TOOLS=OFF
cmake --build "$FUZZ_BUILD" -j "$JOBS" --target "${TARGETS[@]/#/ravo_fuzz_}"

mkdir -p "$FUZZ_BUILD/artifacts"
for target in "${TARGETS[@]}"; do
    # New inputs go into a working corpus in the build folder; the committed seeds stay as they are.
    work="$FUZZ_BUILD/corpus/$target"
    mkdir -p "$work"
    echo "Fuzzing $target for $FUZZ_SECONDS s"
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_odr_violation=0" \
        "$FUZZ_BUILD/fuzz/ravo_fuzz_$target" "$work" "$ROOT/tests/fuzz/corpus/$target" \
        -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
        -artifact_prefix="$FUZZ_BUILD/artifacts/$target-" -print_final_stats=1
done
echo "Fuzzing found nothing"
