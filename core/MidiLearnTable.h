#pragma once

#include "core/RavoParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The MIDI-learn table: for each parameter in host order, the controller number (0 to
// 127) bound to it, or -1 for none. The editor and the state code write entries on the
// message thread while the audio thread reads and learns in its block scan; each entry is
// an atomic, so a controller message acts on either the old or the new binding.
class MidiLearnTable final
{
public:
    static constexpr int size = RavoParameters::count;
    static constexpr int none = -1;

    MidiLearnTable() noexcept { clear(); }

    // Replaces the entry at a position inside the table; any other position changes
    // nothing. A value that is not a controller number stores -1. Any thread.
    void set(int position, int controller) noexcept;

    // The entry at a position, -1 outside the table. Any thread.
    int get(int position) const noexcept;

    // Every entry back to -1.
    void clear() noexcept;

    // Audio thread, once per block with at least one sample: for each controller message
    // in time order, a pending learning request (learningIndex not -1) takes the message's
    // controller and is cleared; then every parameter bound to that controller is set to
    // value / 127 with setValueNotifyingHost. The MIDI buffer is left as it is. True when a
    // learning request took a controller.
    bool applyControllers(const juce::MidiBuffer& midi, std::atomic<int>& learningIndex,
                          const std::array<juce::RangedAudioParameter*, size>& parameters) noexcept;

private:
    std::array<std::atomic<int>, size> controllers;

    JUCE_DECLARE_NON_COPYABLE(MidiLearnTable)
};
