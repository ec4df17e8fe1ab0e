#!/usr/bin/env bash
# Makes the two embedded typefaces, resources/fonts/OpenSans-Regular.ttf and
# resources/fonts/OpenSans-Bold.ttf, from Debian's fonts-open-sans (Apache 2.0), cut down
# to the characters the editor shows: printable ASCII, Latin-1 and Latin Extended-A, and
# the Windows-1252 punctuation, currency and typographic marks (dashes, quotes, ellipsis,
# bullet, daggers, per mille, euro, trade mark). The list must match kFontRanges and
# kFontExtraCharacters in gui/AssetManifest.h, which the assets test checks.
# Needs: apt-get install fonts-open-sans python3-fonttools (both in scripts/setup.sh).
# The legacy "kern" table is kept because JUCE reads kerning pairs from it, not from GPOS.
# The output is the same bytes on every run: the subsetter keeps the source's timestamps.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source_dir="${OPEN_SANS_DIR:-/usr/share/fonts/truetype/open-sans}"
out_dir="${1:-$root/resources/fonts}"
python=/usr/bin/python3  # Debian's interpreter, where python3-fonttools lives

unicodes="U+0020-007E,U+00A0-017F,U+0192,U+02C6,U+02DC,U+2013-2014,U+2018-201A,U+201C-201E"
unicodes+=",U+2020-2022,U+2026,U+2030,U+2039-203A,U+20AC,U+2122"

mkdir -p "$out_dir"
for face in Regular Bold; do
    "$python" -m fontTools.subset "$source_dir/OpenSans-$face.ttf" \
        --unicodes="$unicodes" \
        --layout-features='kern,liga' \
        --name-IDs='*' --name-languages='*' \
        --notdef-outline --legacy-kern \
        --output-file="$out_dir/OpenSans-$face.ttf"
    echo "$out_dir/OpenSans-$face.ttf: $(stat -c %s "$out_dir/OpenSans-$face.ttf") bytes"
done
