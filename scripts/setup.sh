#!/usr/bin/env bash
# Installs the Debian packages Ravo needs (skipping those already present).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The network library's headers: the library itself is opened when the program runs, so
# every flavour's development package serves. They exclude each other: the one the machine
# has when the other package managers are done is kept, and a machine with none gets the
# OpenSSL flavour (install_packages decides, after waiting for them).
curl_headers="libcurl4-openssl-dev|libcurl4-gnutls-dev|libcurl4-nss-dev"

packages=(
    build-essential cmake ninja-build ccache pkg-config git patch
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev liblz4-dev
    "$curl_headers" libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev libgl-dev
    libfftw3-dev clang libclang-rt-14-dev clang-format-14 valgrind sox locales
    fonts-open-sans python3-fonttools xvfb libgl1-mesa-dri jackd2 openbox
)

install_packages "${packages[@]}"

# The parameter text tests also run under a comma-decimal locale, which a fresh Debian
# machine has not generated.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the de_DE.UTF-8 locale"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
