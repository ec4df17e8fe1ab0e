#!/usr/bin/env bash
# Sanitizer jobs: every test under AddressSanitizer + UndefinedBehaviorSanitizer, then
# the threading tests (suites named *Threads) under ThreadSanitizer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh"

# No precompiled headers here: a sanitizer build compiled no faster with them (ccache's
# preprocessing pass reads the whole header anyway), and they cost disk and time on hits.
# The tools are built here too: the render tool reads MIDI files, states and presets from
# outside, and its tests and the picture generator's run only where the tools are built.
ASAN_BUILD="$ROOT/build/asan"
configure_build "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DRAVO_SANITIZE="address,undefined" -DRAVO_BUILD_BENCHMARKS=OFF -DRAVO_PCH=OFF
cmake --build "$ASAN_BUILD" -j "$JOBS"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp" \
    ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$JOBS" --timeout 3600

TSAN_BUILD="$ROOT/build/tsan"
configure_build "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DRAVO_SANITIZE="thread" -DRAVO_BUILD_BENCHMARKS=OFF -DRAVO_BUILD_TOOLS=OFF -DRAVO_THREAD_TESTS_ONLY=ON -DRAVO_PCH=OFF
cmake --build "$TSAN_BUILD" -j "$JOBS" --target ravo_engine_tests ravo_gui_tests ravo_tests ravo_clap_host_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/sanitizers/tsan.supp" \
    ctest --test-dir "$TSAN_BUILD" --output-on-failure -j "$JOBS" --timeout 3600 -R 'Threads'
