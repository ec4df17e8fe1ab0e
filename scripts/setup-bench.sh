#!/usr/bin/env bash
# Installs the synthesizers that the peer benchmark (ravo_peer_bench) plays beside Ravo:
# Debian's amsynth (VST2) and synthv1 (LV2). Only that benchmark uses them; the build,
# the tests and the plug-ins never need them, and the benchmark skips a missing one.
set -euo pipefail

packages=(amsynth synthv1-lv2)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
