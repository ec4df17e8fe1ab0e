#!/usr/bin/env bash
# Installs the synthesizers that the peer benchmark (ravo_peer_bench) plays beside Ravo:
# Debian's amsynth (VST2) and synthv1 (LV2). Only that benchmark uses them; the build,
# the tests and the plug-ins never need them, and the benchmark skips a missing one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages amsynth synthv1-lv2
