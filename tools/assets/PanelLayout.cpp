/*
 * Holds the fixed table of knob designs and module layouts that the asset drawing code reads. Both
 * tables are function-local statics, built on first use and shared by reference afterwards.
 * knobDesign finds a design by comparing its image name string to each entry's. Each module lists
 * its knobs by those same image names, so every name used there must have an entry in the knob
 * table.
 */
#include "PanelLayout.h"

#include <cstring>

namespace ravoassets::layout
{

const std::vector<KnobDesign>& knobDesigns()
{
    // Going by how the knob drawing code uses them, each entry holds the image name, the frame
    // width and height, the centre, the skirt and cap radii, the look, and the skirt and pointer
    // colours. Frames need not be square: the tall overdrive knob sits at y 58 in a 128-pixel
    // frame, leaving room for its 9.6-pixel side below a skirt of 40.
    static const std::vector<KnobDesign> designs = {
        {"main_knob.png", 110, 110, 55.0f, 55.0f, 36.0f, 25.0f, KnobLook::panel, juce::Colour(0xff1d1e20),
         juce::Colour(0xfff3f0e6)},
        {"main_knob2.png", 94, 94, 47.0f, 47.0f, 30.0f, 21.0f, KnobLook::panel, juce::Colour(0xff1d1e20),
         juce::Colour(0xfff3f0e6)},
        {"tiny_knob.png", 50, 54, 25.0f, 25.0f, 17.0f, 12.0f, KnobLook::panel, juce::Colour(0xff1d1e20),
         juce::Colour(0xfff3f0e6)},
        {"echo_knob.png", 118, 118, 59.0f, 59.0f, 41.0f, 27.0f, KnobLook::fluted, juce::Colour(0xff23262c),
         juce::Colour(0xfff3f0e6)},
        {"phase_knob.png", 119, 118, 59.5f, 59.0f, 41.0f, 26.0f, KnobLook::fluted, juce::Colour(0xff2a2430),
         juce::Colour(0xffffac5c)},
        {"overdrive_knob.png", 120, 128, 60.0f, 58.0f, 40.0f, 28.0f, KnobLook::tall, juce::Colour(0xff1b1b1c),
         juce::Colour(0xfff3f0e6)},
        {"tone_knob.png", 106, 104, 53.0f, 51.0f, 34.0f, 23.0f, KnobLook::smooth, juce::Colour(0xff1b1b1c),
         juce::Colour(0xfff3f0e6)},
        {"spring_knob.png", 90, 88, 45.0f, 44.0f, 30.0f, 20.0f, KnobLook::smooth, juce::Colour(0xff26282b),
         juce::Colour(0xfff3f0e6)},
    };
    return designs;
}

// A linear search using strcmp, so image must be a valid, null-terminated string.
const KnobDesign& knobDesign(const char* image)
{
    for (const auto& design : knobDesigns())
        if (std::strcmp(design.image, image) == 0)
            return design;
    // An unknown name fails the assertion in debug builds and otherwise falls back to the first
    // entry, main_knob.png.
    jassertfalse;
    return knobDesigns().front();
}

const std::vector<ModuleArt>& modules()
{
    // Knob places and label areas as the editor lays them out in each module.
    static const std::vector<ModuleArt> all = {
        {"echo.png",
         "ECHO",
         juce::Colour(0xff2d3440),
         juce::Colour(0xff9c9ea4),
         {{"echo_knob.png", 28, 47, "RATE", {18, 104, 79, 20}},
          {"echo_knob.png", 91, 47, "FEEDBACK", {81, 104, 79, 20}},
          {"echo_knob.png", 154, 47, "MIX", {144, 104, 79, 20}}},
         true},
        {"overdrive.png",
         "DRIVE",
         juce::Colour(0xffd88a3e),
         juce::Colour(0xff373636),
         {{"overdrive_knob.png", 27, 52, "DRIVE", {17, 112, 80, 20}},
          {"tone_knob.png", 95, 53, "TONE", {85, 101, 73, 20}},
          {"overdrive_knob.png", 156, 52, "MIX", {146, 112, 80, 20}}},
         false},
        {"phaser.png",
         "PHASER",
         juce::Colour(0xff3a3142),
         juce::Colour(0xffb8b8b8),
         {{"phase_knob.png", 28, 47, "RATE", {18, 104, 80, 20}},
          {"phase_knob.png", 91, 47, "FEEDBACK", {81, 104, 80, 20}},
          {"phase_knob.png", 154, 47, "MIX", {144, 104, 80, 20}}},
         false},
        {"spring.png",
         "SPRING",
         juce::Colour(0xffcfcab8),
         juce::Colour(0xff373636),
         {{"spring_knob.png", 38, 52, "PREDELAY", {28, 104, 65, 20}},
          {"spring_knob.png", 98, 52, "TONE", {88, 104, 65, 20}},
          {"spring_knob.png", 158, 52, "MIX", {148, 104, 65, 20}}},
         false},
    };
    return all;
}

} // namespace ravoassets::layout
