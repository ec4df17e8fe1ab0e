/*
 * Records under one mutex which settings files had a failed save reported, forgetting a file once
 * its save succeeds.
 */
#include "core/SettingsSaveNotices.h"

namespace ravo
{
bool SettingsSaveNotices::shouldTell(const juce::File& file, const juce::Result& saved)
{
    const auto name = file.getFullPathName();
    const std::lock_guard<std::mutex> guard(lock);
    if (saved.wasOk())
    {
        told.erase(name);
        return false;
    }
    // Insert gives false for a path already recorded, so each later failure of that file stays
    // silent.
    return told.insert(name).second;
}

SettingsSaveNotices& SettingsSaveNotices::shared()
{
    static SettingsSaveNotices notices;
    return notices;
}
} // namespace ravo
