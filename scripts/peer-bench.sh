#!/usr/bin/env bash
# Ravo beside Debian's synthesizers: installs the peers, builds the peer benchmark and the
# VST3 module in Release, and runs it on a private virtual display (synthv1 starts a
# toolkit even without its editor). Extra arguments go to the benchmark, e.g.
#   bash scripts/peer-bench.sh --benchmark_filter='rate:48000/block:256'
# RAVO_PEER_BASELINE=/path/RAVO.vst3 measures an earlier build beside it, and
# RAVO_PEER_BASELINE_VST2=/path/RAVO.so its VST2 module.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/setup-bench.sh"
# The main command's Release tree, whose modules it measures; that command leaves the
# benchmarks out, and the peer benchmark is one of them.
BUILD="$ROOT/build/release"
configure_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DRAVO_BUILD_BENCHMARKS=ON -DRAVO_BUILD_PEER_BENCH=ON
cmake --build "$BUILD" -j "$JOBS" --target ravo_peer_bench Ravo_VST3 Ravo_VST
"$ROOT/scripts/xvfb-run-test.sh" "$BUILD/ravo_peer_bench_artefacts/Release/ravo_peer_bench" "$@"
