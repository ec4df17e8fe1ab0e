#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

namespace ravo
{
// Which failed saves of the settings files the person is told about. The settings are
// saved at every choice in the settings menu without being asked for, so a disk that stays
// full would answer each click with another message: a file's failure is told once, and
// again only after a save of that file went through. Any thread but the audio thread.
class SettingsSaveNotices final
{
public:
    // Takes the outcome of a save of `file`: true when it failed and nobody was told of a
    // failure of that file since its last save that went through.
    bool shouldTell(const juce::File& file, const juce::Result& saved);

    // The record the editors use: one for the module, as all its windows and processors
    // save the same files.
    static SettingsSaveNotices& shared();

private:
    std::mutex lock;
    std::set<juce::String> told;
};
} // namespace ravo
