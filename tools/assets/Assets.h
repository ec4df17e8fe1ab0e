#pragma once

// The whole set of generated assets, in the order of gui/AssetManifest.h, and the contact
// sheet composed from them.

#include "ArtKit.h"

#include <vector>

namespace ravoassets
{

struct GeneratedAsset
{
    juce::String name;
    juce::Image image; // PNG assets
    juce::String svg;  // SVG assets

    juce::MemoryBlock bytes() const; // the file's content
};

// Every PNG and SVG of the manifest (the typefaces are made by make_fonts.sh).
std::vector<GeneratedAsset> generateAll(const Fonts& fonts);

// The files' bytes, in the same order, encoded on several threads (each file is encoded
// on its own, so the bytes do not depend on the number of threads).
std::vector<juce::MemoryBlock> encodeAll(const std::vector<GeneratedAsset>& assets);

const GeneratedAsset* findGenerated(const std::vector<GeneratedAsset>& assets, const juce::String& name);

// The panel composed from the pictures at their places, twice (the EXTRA page and the FX
// page), above a gallery of every asset at 1:1.
juce::Image makeContactSheet(const std::vector<GeneratedAsset>& assets, const Fonts& fonts);

} // namespace ravoassets
