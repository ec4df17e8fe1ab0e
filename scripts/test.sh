#!/usr/bin/env bash
# Set-up from nothing, then build everything in Release and run every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/test"
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release
# The GUI tests drive a real X server with synthetic input; on a loaded machine an event
# can now and then land after the step that looks for it. A test is run a second time
# before it counts as failed; one that fails twice fails the run.
cmake --build "$BUILD" -j "$JOBS"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600 --repeat until-pass:2
