#!/usr/bin/env bash
# Set-up from nothing, then the main job: build the plug-ins and the render tool in
# Release, install the plug-ins into ~/.vst3, ~/.vst and ~/.clap with the factory presets, and
# render the demo phrase through the real processor to a WAV file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/release"
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DRAVO_BUILD_TESTS=OFF -DRAVO_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD" -j "$JOBS"
cmake --install "$BUILD"

echo
echo "Built plug-in modules:"
find "$BUILD/Ravo_artefacts" -maxdepth 3 \( -name '*.vst3' -o -name '*.so' -o -name '*.clap' \) -print

mkdir -p "$ROOT/out"
"$BUILD/tools/render/ravo-render" --out "$ROOT/out/ravo-demo.wav"
