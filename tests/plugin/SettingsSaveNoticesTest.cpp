// Which failed settings saves the person is told about: each file's failure once, and again
// only after a save of that file went through.
#include "core/SettingsSaveNotices.h"

#include <gtest/gtest.h>

namespace
{
TEST(SettingsSaveNotices, TellEachFilesFailureOnceUntilASaveOfItGoesThrough)
{
    ravo::SettingsSaveNotices notices;
    const juce::File global("/settings/Quenlor.qns"), product("/settings/RAVO.qns");
    const auto full =
        juce::Result::fail("\"/settings/RAVO.qns\" could not be written: No space left on device.");
    const auto saved = juce::Result::ok();

    const struct
    {
        const juce::File& file;
        const juce::Result& outcome;
        bool told;
    } steps[] = {
        {product, saved, false}, // nothing failed yet
        {product, full, true},   // the first failure
        {product, full, false},  // the same file again: told already
        {global, full, true},    // another file is told on its own
        {global, full, false},   //
        {product, saved, false}, // a save went through ...
        {product, full, true},   // ... so the next failure is told again
        {global, full, false},   // while the other file's is still told already
    };
    int step = 0;
    for (const auto& s : steps)
        EXPECT_EQ(notices.shouldTell(s.file, s.outcome), s.told) << "step " << step++;
}
} // namespace
