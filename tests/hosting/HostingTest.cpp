// Loads the built plug-in modules through JUCE's own hosting code, as a host would:
// scan, instantiate, prepare, play MIDI, save and restore state, destroy. The CLAP
// module, which JUCE cannot host, is played beside the VST3 module through our own CLAP
// host, and both must render the same.
#include "ClapTestHost.h"
#include "QuietSettings.h"
#include "support/ExpectedParameters.h"
#include "support/TestEnvironment.h"
#include "support/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace
{
struct ModuleCase
{
    const char* formatName;
    const char* path;
};

void PrintTo(const ModuleCase& c, std::ostream* os)
{
    *os << c.formatName;
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat(const juce::String& name)
{
    if (name == "VST3")
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::VSTPluginFormat>();
}

class HostedModule : public ::testing::TestWithParam<ModuleCase>
{
protected:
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

    plugin->setPlayConfigDetails(0, 2, 48000.0, 256);
    plugin->prepareToPlay(48000.0, 256);
    renderWithNotes(*plugin, 40);

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    plugin->setStateInformation(state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    plugin->getStateInformation(again);
    EXPECT_EQ(state, again);

    renderWithNotes(*plugin, 8);
    plugin->releaseResources();
    plugin.reset();
}

INSTANTIATE_TEST_SUITE_P(Modules, HostedModule,
                         ::testing::Values(ModuleCase{"VST3", RAVO_VST3_PATH},
                                           ModuleCase{"VST", RAVO_VST2_PATH}),
                         [](const auto& info) { return std::string(info.param.formatName); });

//==============================================================================
// One performance for both formats: notes, parameter changes at block starts and a
// playing transport, block by block.
namespace performance
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 80;
// A new processor's first 10 ms carry a fade of its effects that lets their noise,
// seeded differently in every instance, through; the performance starts after it.
constexpr int settlingBlocks = 2;
constexpr double tempo = 126.0;
constexpr double loopEndBeats = 16.0;
const int chord[] = {48, 55, 60};
constexpr int velocity = 100;
constexpr int noteOnBlock = 3, noteOnSample = 100, noteOffBlock = 50, noteOffSample = 7;

struct ParameterChange
{
    int block;
    const char* name;
    float value; // normalised
};
const ParameterChange changes[] = {{settlingBlocks, "Arpeggiator Enable", 1.0f},
                                   {settlingBlocks, "Drive Enable", 1.0f},
                                   {settlingBlocks, "VCF Frequency", 0.45f},
                                   {20, "VCF Resonance", 0.7f},
                                   {35, "Voices", 4.0f / 26.0f}};

// The song position at a block's start, in the host's fixed-point beats, which both
// formats then see as the same double.
clap_beattime beatsAt(int block)
{
    const double beats = block * blockSize / sampleRate * tempo / 60.0;
    return static_cast<clap_beattime>(std::llround(beats * CLAP_BEATTIME_FACTOR));
}

double toBeats(clap_beattime fixed)
{
    return static_cast<double>(fixed) / static_cast<double>(CLAP_BEATTIME_FACTOR);
}

struct Render
{
    std::vector<float> left, right;
};

class PlayHead final : public juce::AudioPlayHead
{
public:
    int block = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples(static_cast<juce::int64>(block) * blockSize);
        info.setTimeInSeconds(block * blockSize / sampleRate);
        info.setBpm(tempo);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setPpqPosition(toBeats(beatsAt(block)));
        info.setPpqPositionOfLastBarStart(0.0);
        info.setLoopPoints(LoopPoints{0.0, loopEndBeats});
        info.setIsLooping(true);
        info.setIsPlaying(true);
        return info;
    }
};

Render playVst3()
{
    Render render;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::File(RAVO_VST3_PATH).getFullPathName());
    if (found.isEmpty())
        return render;
    juce::String error;
    auto plugin = format.createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
    if (plugin == nullptr)
        return render;

    PlayHead head;
    plugin->setPlayHead(&head);
    plugin->setPlayConfigDetails(0, 2, sampleRate, blockSize);
    plugin->prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int block = 0; block < numBlocks; ++block)
    {
        head.block = block;
        for (const auto& change : changes)
            if (change.block == block)
                for (auto* parameter : plugin->getParameters())
                    if (parameter->getName(100) == change.name)
                        parameter->setValue(change.value);

        juce::MidiBuffer midi;
        for (const int key : chord)
        {
            if (block == noteOnBlock)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(velocity)),
                              noteOnSample);
            if (block == noteOffBlock)
                midi.addEvent(juce::MidiMessage::noteOff(1, key), noteOffSample);
        }
        buffer.clear();
        plugin->processBlock(buffer, midi);
        if (block >= settlingBlocks)
        {
            render.left.insert(render.left.end(), buffer.getReadPointer(0),
                               buffer.getReadPointer(0) + blockSize);
            render.right.insert(render.right.end(), buffer.getReadPointer(1),
                                buffer.getReadPointer(1) + blockSize);
        }
    }
    plugin->releaseResources();
    return render;
}

Render playClap()
{
    Render render;
    ravo::test::ClapModule module(RAVO_CLAP_PATH);
    if (!module.isLoaded())
        return render;
    // A VST3 host's scan makes one processor before the one it plays, and a processor's
    // voices take their starting phases from a sequence the module holds, in the order
    // they are made: the CLAP host scans the same way.
    {
        ravo::test::ClapTestHost scan(module, "com.Quenlor.RAVO");
    }
    ravo::test::ClapTestHost host(module, "com.Quenlor.RAVO");
    if (host.plugin == nullptr || !host.activate(sampleRate, blockSize))
        return render;

    const auto* params = host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    clap_event_transport_t transport{};
    transport.header = {sizeof(transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                      CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
                      CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_IS_LOOP_ACTIVE;
    transport.tempo = tempo;
    transport.tsig_num = 4;
    transport.tsig_denom = 4;
    transport.loop_start_beats = 0;
    transport.loop_end_beats = static_cast<clap_beattime>(loopEndBeats * CLAP_BEATTIME_FACTOR);

    std::vector<float> left, right;
    for (int block = 0; block < numBlocks; ++block)
    {
        transport.song_pos_beats = beatsAt(block);
        transport.song_pos_seconds =
            static_cast<clap_sectime>(std::llround(block * blockSize / sampleRate * CLAP_SECTIME_FACTOR));
        host.setTransport(&transport);

        for (const auto& change : changes)
            if (change.block == block)
            {
                const auto id = host.parameterId(change.name);
                clap_param_info_t info{};
                for (std::uint32_t i = 0; i < params->count(host.plugin); ++i)
                    if (params->get_info(host.plugin, i, &info) && info.id == id)
                        break;
                // Stepped parameters travel as their step number.
                const double value = info.max_value > 1.0 ? std::round(change.value * info.max_value)
                                                          : static_cast<double>(change.value);
                host.paramValue(0, id, value);
            }
        for (const int key : chord)
        {
            if (block == noteOnBlock)
                host.noteOn(noteOnSample, key, velocity / 127.0);
            if (block == noteOffBlock)
                host.noteOff(noteOffSample, key);
        }
        host.process(blockSize, left, right);
        if (block >= settlingBlocks)
        {
            render.left.insert(render.left.end(), left.begin(), left.end());
            render.right.insert(render.right.end(), right.begin(), right.end());
        }
    }
    return render;
}
} // namespace performance

TEST(ClapModule, RendersLikeTheVst3Module)
{
    const auto vst3 = performance::playVst3();
    const auto clap = performance::playClap();
    ASSERT_FALSE(vst3.left.empty());
    ASSERT_EQ(clap.left.size(), vst3.left.size());

    float peak = 0.0f;
    size_t differing = 0, first = vst3.left.size();
    for (size_t i = 0; i < vst3.left.size(); ++i)
    {
        peak = std::max(peak, std::abs(vst3.left[i]));
        if (vst3.left[i] != clap.left[i] || vst3.right[i] != clap.right[i])
        {
            ++differing;
            first = std::min(first, i);
        }
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(differing, 0u) << "first at sample " << first;
}
} // namespace

int main(int argc, char** argv)
{
    ravo::test::isolateUserFolders();
    ravo::test::turnOffBackgroundHiss();
    ::testing::InitGoogleTest(&argc, argv);
    // The editor tests open windows on the virtual display that the test wrapper starts;
    // listing the tests needs none.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing && std::getenv("DISPLAY") != nullptr)
        ravo::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
