#pragma once

#include <juce_core/juce_core.h>

// The densest standard MIDI file of events: note-ons of one key at tick 0, written as
// sequencers write them (running status: three bytes each), in one track ended by its
// end-of-track event. For the test and the benchmark of the render tool's limits.
namespace ravo::test
{
inline juce::MemoryBlock noteOnsAtOneTick(size_t noteOns)
{
    juce::MemoryOutputStream out;
    out.write("MThd", 4);
    out.writeIntBigEndian(6);
    out.writeShortBigEndian(0); // type 0: one track
    out.writeShortBigEndian(1);
    out.writeShortBigEndian(96); // ticks per quarter note
    out.write("MTrk", 4);
    out.writeIntBigEndian(static_cast<int>(1 + 3 * noteOns + 4));
    out.writeByte(0);
    out.writeByte(static_cast<char>(0x90));
    for (size_t i = 0; i < noteOns; ++i)
    {
        // The first note-on's delay and status are written above.
        if (i > 0)
            out.writeByte(0);
        out.writeByte(60);
        out.writeByte(100);
    }
    const char endOfTrack[] = {0, static_cast<char>(0xff), 0x2f, 0};
    out.write(endOfTrack, sizeof(endOfTrack));
    return out.getMemoryBlock();
}
} // namespace ravo::test
