// What the editor writes on the message thread while the audio thread renders and the
// host saves the state on a third thread: the wheels, the pages, the effect order, MIDI
// learn, the settings, the locks and the preset path. Every value read on another thread
// is whole, and the last write is the one that stays.
#include "ProcessorTestSupport.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using ravo::test::ProcessorRig;

const juce::StringArray lockTexts{"", "Volume", "Volume|VCF Frequency", "Glide|Tune|Age"};
const juce::StringArray presetPaths{"/presets/Warm Pad.qnp", "/presets/Bass.qnp", "/tmp/x.qnp"};

juce::StringArray locksOf(const juce::String& text)
{
    juce::StringArray names;
    if (text.isNotEmpty())
        names.addTokens(text, "|", "");
    return names;
}
} // namespace

TEST(ProcessorStateThreads, EditorWritesRaceBlocksAndStateSavesAndTheLastWriteStays)
{
    ProcessorRig rig(48000.0, 128);
    auto& proc = rig.proc();
    const auto initialPreset = proc.getCurrentPreset();
    constexpr int rounds = 1500;

    std::atomic<bool> editing{true};
    std::atomic<int> savesChecked{0};
    // The editor goes on past its rounds until the host has saved a few times while it
    // writes (a loaded machine may start the host's thread late), then says where it ended.
    constexpr int minimumSaves = 5;
    std::atomic<int> lastRound{-1};

    std::thread editor(
        [&]
        {
            float shownBend = 0.0f, shownWheel = 0.0f;
            int i = 0;
            const auto hung = std::chrono::steady_clock::now() + ravo::test::hungTestLimit;
            for (; i < rounds ||
                   (savesChecked.load() < minimumSaves && std::chrono::steady_clock::now() < hung);
                 ++i)
            {
                proc.setPitchBend(static_cast<float>(i % 21) / 10.0f - 1.0f);
                proc.setModWheel(static_cast<float>(i % 11) / 10.0f);
                proc.setPanelPage(i % 3);
                proc.setEnvelopePage(i % 2);
                proc.setRememberedEffectEnable(i % 4, i % 3 == 0);
                proc.setLockedParameters(locksOf(lockTexts[i % lockTexts.size()]));
                proc.setCurrentPreset(presetPaths[i % presetPaths.size()]);
                proc.getModuleOrder().setAll(i % 4, (i + 1) % 4, (i + 2) % 4, (i + 3) % 4);
                proc.setMidiLearnParameterIndex(i % 5 == 0 ? -1 : i % RavoParameters::count);
                proc.setMidiLearnController(i % RavoParameters::count, i % 128);
                proc.setSoftClip(i % 2 == 0);
                proc.setBackgroundNoise(i % 7);
                proc.setMidiChannel(i % 17 == 0 ? -1 : i % 17);
                if (i % 50 == 0)
                    proc.requestAllNotesOff();
                // The refresh reads back what the audio thread's MIDI also writes.
                shownBend = proc.getPitchBend();
                shownWheel = proc.getModWheel();
                EXPECT_TRUE(shownBend >= -1.0f && shownBend <= 1.0f) << shownBend;
                EXPECT_TRUE(shownWheel >= 0.0f && shownWheel <= 1.0f) << shownWheel;
            }
            lastRound.store(i - 1);
            editing.store(false);
        });

    std::thread host(
        [&]
        {
            while (editing.load())
            {
                juce::MemoryBlock block;
                proc.getStateInformation(block);
                const auto state = juce::AudioProcessor::getXmlFromBinary(block.getData(),
                                                                          static_cast<int>(block.getSize()));
                ASSERT_NE(state, nullptr);
                const auto preset = state->getStringAttribute("Preset");
                EXPECT_TRUE(preset == initialPreset || presetPaths.contains(preset)) << preset;
                const auto locks = state->getStringAttribute("ParameterLock");
                EXPECT_TRUE(lockTexts.contains(locks)) << locks;
                const auto page = state->getIntAttribute("Page", -1);
                EXPECT_TRUE(page >= 0 && page <= 2) << page;
                savesChecked.fetch_add(1);
            }
        });

    // The audio thread: blocks with incoming wheel and bend messages.
    for (int i = 0; editing.load() || i < 20; ++i)
    {
        rig.controller(1, i % 128);
        rig.midi.addEvent(juce::MidiMessage::pitchWheel(1, (i * 97) % 16384), 3);
        if (i % 16 == 0)
            rig.noteOn(48 + i % 24);
        rig.renderBlock();
    }
    editor.join();
    host.join();
    EXPECT_GE(savesChecked.load(), minimumSaves);

    const int last = lastRound.load();
    EXPECT_EQ(proc.getPanelPage(), last % 3);
    EXPECT_EQ(proc.getEnvelopePage(), last % 2);
    EXPECT_EQ(proc.getParameterLockText(), lockTexts[last % lockTexts.size()]);
    EXPECT_EQ(proc.getLockedParameters().joinIntoString("|"), proc.getParameterLockText());
    EXPECT_EQ(proc.getCurrentPreset(), presetPaths[last % presetPaths.size()]);
    EXPECT_EQ(proc.getModuleOrder().load(),
              (std::array<int, 4>{last % 4, (last + 1) % 4, (last + 2) % 4, (last + 3) % 4}));
    EXPECT_EQ(proc.getBackgroundNoise(), last % 7);
    EXPECT_EQ(proc.getRememberedEffectEnable(last % 4), last % 3 == 0);

    juce::MemoryBlock block;
    proc.getStateInformation(block);
    const auto state =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getStringAttribute("ParameterLock"), lockTexts[last % lockTexts.size()]);
    EXPECT_EQ(state->getStringAttribute("Preset"), presetPaths[last % presetPaths.size()]);
    EXPECT_EQ(state->getIntAttribute("Page", -1), last % 3);
}
