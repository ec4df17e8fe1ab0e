// Loads the built plug-in modules through JUCE's own hosting code, as a host would:
// scan, instantiate, prepare, play MIDI, save and restore state, destroy.
#include "support/ExpectedParameters.h"
#include "support/TestEnvironment.h"
#include "support/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

namespace
{
// One module to host: formatName chooses JUCE's loader, and path is the built module file.
struct ModuleCase
{
    const char* formatName;
    const char* path;
};

// Lets the test framework name a test parameter by its format in its messages.
void PrintTo(const ModuleCase& c, std::ostream* os)
{
    *os << c.formatName;
}

// Any name other than "VST3" gets the VST2 loader.
std::unique_ptr<juce::AudioPluginFormat> makeFormat(const juce::String& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::VSTPluginFormat>();
}

class HostedModule : public ::testing::TestWithParam<ModuleCase>
{
protected:
    // Scans the module and instantiates its first type at 48000 Hz with 256-sample blocks, and
    // `description` receives that type's name. It returns null only when the scan finds nothing.
    // The vendor, the instrument flag and the creation error are checked without stopping the
    // test.
    std::unique_ptr<juce::AudioPluginInstance> load(juce::String& description)
    {
        auto format = makeFormat(GetParam().formatName);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile(found, juce::File(GetParam().path).getFullPathName());
        if (found.isEmpty())
            return {};
        description = found[0]->name;
        EXPECT_EQ(found[0]->manufacturerName, "Quenlor");
        EXPECT_TRUE(found[0]->isInstrument);
        juce::String error;
        auto instance = format->createInstanceFromDescription(*found[0], 48000.0, 256, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return instance;
    }

    // Plays key 60 at velocity 100 from sample 10 of the first block and releases it at the start
    // of block blocks / 2 (with 40 blocks, block 20). It fails on any non-finite sample and
    // returns the peak absolute sample over all blocks.
    static float renderWithNotes(juce::AudioPluginInstance& plugin, int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 10);
            if (b == blocks / 2)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            // Each block starts from silence, as the instrument takes no input.
            buffer.clear();
            plugin.processBlock(buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float s = buffer.getSample(ch, i);
                    EXPECT_TRUE(std::isfinite(s));
                    peak = std::max(peak, std::abs(s));
                }
        }
        return peak;
    }
};

TEST_P(HostedModule, LoadsPlaysAndRestoresState)
{
    juce::String description;
    auto plugin = load(description);
    ASSERT_NE(plugin, nullptr) << "could not load " << GetParam().path;
    // JUCE's VST2 host names a plug-in after its file ("RAVO").
    EXPECT_TRUE(description.contains("RAVO")) << description;
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());

    // Hosts query the bus layout before playing: one stereo output bus, no input.
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(plugin->getTotalNumInputChannels(), 0);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());

    // The host sees the 83 parameters in host order under their names (VST3 adds the
    // framework's own bypass parameter after them).
    const auto& hosted = plugin->getParameters();
    const auto& expected = ravo::test::expectedParameters;
    ASSERT_GE(hosted.size(), (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(hosted[(int) i]->getName(100), juce::String(expected[i].name)) << "parameter " << i;

    // The layout of no inputs and two outputs is set before prepareToPlay, with the same rate and
    // block size the render buffer uses.
    plugin->setPlayConfigDetails(0, 2, 48000.0, 256);
    plugin->prepareToPlay(48000.0, 256);
    renderWithNotes(*plugin, 40);

    // Saving, restoring and saving again must give identical bytes.
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    plugin->setStateInformation(state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    plugin->getStateInformation(again);
    EXPECT_EQ(state, again);

    // Plays again so the restored instance is exercised before it is released.
    renderWithNotes(*plugin, 8);
    plugin->releaseResources();
    plugin.reset();
}

INSTANTIATE_TEST_SUITE_P(Modules, HostedModule,
                         ::testing::Values(ModuleCase{"VST3", RAVO_VST3_PATH},
                                           ModuleCase{"VST", RAVO_VST2_PATH}),
                         [](const auto& info) { return std::string(info.param.formatName); });
} // namespace

int main(int argc, char** argv)
{
    // Runs before the test framework and JUCE start.
    ravo::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    // The editor tests open windows on the virtual display that the test wrapper starts;
    // listing the tests needs none.
    bool listing = false;
    // Any argument equal to --gtest_list_tests means the run only lists tests.
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    // Window manager atoms are interned only for a real run with DISPLAY set.
    if (!listing && std::getenv("DISPLAY") != nullptr)
        ravo::test::internWindowManagerAtoms();
    // The GUI initialiser lives until every test is done, so JUCE stays initialised for GUI use
    // throughout the run.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
