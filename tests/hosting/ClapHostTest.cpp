// Loads the built Ravo.clap through a small CLAP host of our own (ClapTestHost), as a
// CLAP host does: entry, factory, plug-in, ports, parameters, processing with notes and
// parameter events, transport, state, and the editor in a window of the host.
#include "ClapTestHost.h"
#include "ClapTestWindow.h"
#include "QuietSettings.h"
#include "support/ExpectedParameters.h"
#include "support/TestEnvironment.h"
#include "support/WaitUntil.h"
#include "support/WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using ravo::test::ClapModule;
using ravo::test::ClapTestHost;

constexpr const char* pluginId = "com.Quenlor.RAVO";
constexpr double sampleRate = 48000.0;
constexpr std::uint32_t blockSize = 512;

std::unique_ptr<ClapModule>& loadedModule()
{
    static std::unique_ptr<ClapModule> module;
    return module;
}

const ClapModule& ravoModule()
{
    auto& module = loadedModule();
    if (module == nullptr)
        module = std::make_unique<ClapModule>(RAVO_CLAP_PATH);
    return *module;
}

// A new processor's first 10 ms carry a fade of its effects that lets their noise, seeded
// differently in every instance, through: renders that must match start after it.
constexpr int settlingBlocks = 2;

// Each voice starts at a phase drawn from a sequence that the module's code holds, in the
// order the voices are made, so only the first instance of a freshly loaded module
// sounds the same every time: renders that must match play there, the module unloaded
// in between as a host unloads it.
template <typename Play> auto playInFreshModule(Play&& play)
{
    loadedModule().reset();
    ClapModule module(RAVO_CLAP_PATH);
    EXPECT_TRUE(module.isLoaded()) << module.getError();
    ClapTestHost host(module, pluginId);
    EXPECT_NE(host.plugin, nullptr);
    if (host.plugin != nullptr)
    {
        EXPECT_TRUE(host.activate(sampleRate, blockSize));
        std::vector<float> left, right;
        for (int block = 0; block < settlingBlocks; ++block)
            host.process(blockSize, left, right);
    }
    return play(host);
}

struct Render
{
    std::vector<float> left, right;

    void append(const std::vector<float>& l, const std::vector<float>& r)
    {
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }

    float peak() const
    {
        float p = 0.0f;
        for (const auto* channel : {&left, &right})
            for (const float s : *channel)
                p = std::max(p, std::abs(s));
        return p;
    }

    bool allFinite() const
    {
        const auto finite = [](float s) { return std::isfinite(s); };
        return std::all_of(left.begin(), left.end(), finite) &&
               std::all_of(right.begin(), right.end(), finite);
    }

    // The first sample at which the two renders differ, or the length when they do not.
    size_t firstDifference(const Render& other) const
    {
        const size_t n = std::min(left.size(), other.left.size());
        for (size_t i = 0; i < n; ++i)
            if (left[i] != other.left[i] || right[i] != other.right[i])
                return i;
        return n;
    }
};

class ClapPlugin : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ravoModule().isLoaded()) << ravoModule().getError(); }

    static std::unique_ptr<ClapTestHost> makeActiveHost()
    {
        auto host = std::make_unique<ClapTestHost>(ravoModule(), pluginId);
        EXPECT_NE(host->plugin, nullptr);
        if (host->plugin != nullptr)
            EXPECT_TRUE(host->activate(sampleRate, blockSize));
        return host;
    }

    static void processInto(ClapTestHost& host, Render& render, std::uint32_t frames = blockSize)
    {
        std::vector<float> l, r;
        EXPECT_EQ(host.process(frames, l, r), CLAP_PROCESS_CONTINUE);
        render.append(l, r);
    }
};

TEST_F(ClapPlugin, ModuleOffersOnePluginWithItsDescriptor)
{
    const auto& module = ravoModule();
    EXPECT_EQ(module.entry->clap_version.major, 1u);
    EXPECT_EQ(module.entry->get_factory("clap.no-such-factory"), nullptr);
    ASSERT_EQ(module.factory->get_plugin_count(module.factory), 1u);
    EXPECT_EQ(module.factory->get_plugin_descriptor(module.factory, 1), nullptr);

    const auto* descriptor = module.factory->get_plugin_descriptor(module.factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, "com.Quenlor.RAVO");
    EXPECT_STREQ(descriptor->name, "RAVO");
    EXPECT_STREQ(descriptor->vendor, "Quenlor");
    EXPECT_STREQ(descriptor->version, "1.0.0");
    std::set<std::string> features;
    for (auto* const* feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.insert(*feature);
    EXPECT_EQ(features, std::set<std::string>{"instrument"});

    // Only the module's own id makes a plug-in.
    EXPECT_EQ(ClapTestHost(module, "com.Quenlor.OTHER").plugin, nullptr);
    ClapTestHost host(module, pluginId);
    ASSERT_NE(host.plugin, nullptr);
    EXPECT_EQ(host.plugin->desc, descriptor);
}

TEST_F(ClapPlugin, DescribesItsPortsAndRunsOnTheHostsLoop)
{
    ClapTestHost host(ravoModule(), pluginId);
    ASSERT_NE(host.plugin, nullptr);

    const auto* audio = host.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->count(host.plugin, true), 0u);
    ASSERT_EQ(audio->count(host.plugin, false), 1u);
    clap_audio_port_info_t output{};
    ASSERT_TRUE(audio->get(host.plugin, 0, false, &output));
    EXPECT_EQ(output.channel_count, 2u);
    EXPECT_STREQ(output.port_type, CLAP_PORT_STEREO);
    EXPECT_NE(output.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);

    const auto* notes = host.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(host.plugin, false), 0u);
    ASSERT_EQ(notes->count(host.plugin, true), 1u);
    clap_note_port_info_t input{};
    ASSERT_TRUE(notes->get(host.plugin, 0, true, &input));
    EXPECT_EQ(input.supported_dialects & (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI),
              static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));

    const auto* latency = host.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(host.plugin), 0u);

    // The framework's messages run on this host's loop from the host's first call back
    // after init: its message queue is registered as a descriptor, and a timer backs it up.
    ASSERT_TRUE(host.runMainThreadCallback());
    EXPECT_FALSE(host.registeredFds.empty());
    EXPECT_EQ(host.registeredTimers, 1);
}

TEST_F(ClapPlugin, RegistersWithTheHostOnlyAfterInitAndTakesItBack)
{
    // The test host fails any registration made inside init. The first instance asks for
    // a call back and registers there; a second one registers nothing while the first
    // drives the loop, takes it over when the first goes, and each host is left with
    // nothing registered when its instance is destroyed (checked by the host itself).
    auto first = std::make_unique<ClapTestHost>(ravoModule(), pluginId);
    ASSERT_NE(first->plugin, nullptr);
    EXPECT_TRUE(first->registeredFds.empty());
    EXPECT_EQ(first->registeredTimers, 0);
    ASSERT_TRUE(first->runMainThreadCallback());
    EXPECT_FALSE(first->registeredFds.empty());
    EXPECT_EQ(first->registeredTimers, 1);

    ClapTestHost second(ravoModule(), pluginId);
    ASSERT_NE(second.plugin, nullptr);
    second.runMainThreadCallback();
    EXPECT_TRUE(second.registeredFds.empty());
    EXPECT_EQ(second.registeredTimers, 0);

    first.reset();
    EXPECT_FALSE(second.registeredFds.empty());
    EXPECT_EQ(second.registeredTimers, 1);

    // Its messages still run: a state load and save work through the new driver's loop.
    std::vector<std::uint8_t> state;
    EXPECT_TRUE(second.saveState(state));
    EXPECT_TRUE(second.loadState(state));
}

TEST_F(ClapPlugin, RunsWithAndWithoutTheHostsRunLoop)
{
    // Without a run loop from the host, the framework's messages run on a thread of the
    // module's own; a second instance whose host has one takes them over, and gives them
    // back when it goes.
    ClapTestHost withoutLoop(ravoModule(), pluginId, false);
    ASSERT_NE(withoutLoop.plugin, nullptr);
    EXPECT_TRUE(withoutLoop.registeredFds.empty());
    EXPECT_EQ(withoutLoop.registeredTimers, 0);

    const auto playsAndSaves = [](ClapTestHost& host)
    {
        Render render;
        EXPECT_TRUE(host.activate(sampleRate, blockSize));
        host.noteOn(0, 60, 0.8);
        for (int block = 0; block < 8; ++block)
            processInto(host, render);
        host.deactivate();
        std::vector<std::uint8_t> state;
        EXPECT_TRUE(host.saveState(state));
        EXPECT_TRUE(host.loadState(state));
        EXPECT_GT(render.peak(), 0.01f);
    };
    playsAndSaves(withoutLoop);
    {
        ClapTestHost withLoop(ravoModule(), pluginId);
        ASSERT_NE(withLoop.plugin, nullptr);
        EXPECT_TRUE(withLoop.registeredFds.empty());
        playsAndSaves(withoutLoop);
        ASSERT_TRUE(withLoop.runMainThreadCallback());
        EXPECT_FALSE(withLoop.registeredFds.empty());
        playsAndSaves(withLoop);
        playsAndSaves(withoutLoop);
    }
    EXPECT_TRUE(withoutLoop.registeredFds.empty());
    playsAndSaves(withoutLoop);
}

TEST_F(ClapPlugin, ParametersShowTheirNamesDefaultsAndTexts)
{
    ClapTestHost host(ravoModule(), pluginId);
    ASSERT_NE(host.plugin, nullptr);
    const auto* params = host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);

    const auto& expected = ravo::test::expectedParameters;
    ASSERT_EQ(params->count(host.plugin), expected.size());
    std::set<clap_id> ids;
    for (std::uint32_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(host.plugin, i, &info));
        EXPECT_STREQ(info.name, e.name);
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        ids.insert(info.id);

        // Stepped parameters count whole steps; continuous ones run from 0 to 1.
        const bool stepped = e.kind != 'F';
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, stepped ? e.steps - 1 : 1.0);
        const double expectedDefault =
            stepped ? std::round(e.defaultValue * (e.steps - 1)) : static_cast<double>(e.defaultValue);
        EXPECT_NEAR(info.default_value, expectedDefault, 1e-6);

        double value = -1.0;
        ASSERT_TRUE(params->get_value(host.plugin, info.id, &value));
        EXPECT_NEAR(value, info.default_value, 1e-6);

        char text[CLAP_NAME_SIZE] = {};
        ASSERT_TRUE(params->value_to_text(host.plugin, info.id, info.default_value, text, sizeof(text)));
        EXPECT_STREQ(text, e.defaultText);

        // A stepped parameter's text names its step, and parses back to it.
        if (stepped)
        {
            double parsed = -1.0;
            ASSERT_TRUE(params->text_to_value(host.plugin, info.id, e.defaultText, &parsed));
            EXPECT_EQ(parsed, info.default_value);
        }
    }
    EXPECT_EQ(ids.size(), expected.size());
    EXPECT_EQ(ids.count(CLAP_INVALID_ID), 0u);

    // Typed values of continuous parameters are read as the parameters read them.
    struct Typed
    {
        const char* name;
        const char* text;
        double value;
    };
    for (const auto& t : {Typed{"Tune", "3.5", 0.75}, Typed{"Spring PreDelay", "100", 0.2},
                          Typed{"Chorus Rate", "2.5", 0.75}, Typed{"Mod VCF", "50", 0.75}})
    {
        SCOPED_TRACE(t.name);
        double parsed = -1.0;
        ASSERT_TRUE(params->text_to_value(host.plugin, host.parameterId(t.name), t.text, &parsed));
        EXPECT_NEAR(parsed, t.value, 1e-6);
    }

    // Unknown ids and a text buffer with no room are refused.
    double value = 0.0;
    char text[4] = {};
    const clap_id unknown = 0x7ffffffe;
    EXPECT_EQ(ids.count(unknown), 0u);
    EXPECT_FALSE(params->get_value(host.plugin, unknown, &value));
    EXPECT_FALSE(params->value_to_text(host.plugin, unknown, 0.0, text, sizeof(text)));
    EXPECT_FALSE(params->value_to_text(host.plugin, *ids.begin(), 0.0, text, 0));
}

TEST_F(ClapPlugin, PlaysNotesFromBothDialectsAlike)
{
    // The same note as CLAP note events and as MIDI bytes.
    const auto play = [](bool asMidi)
    {
        return playInFreshModule(
            [asMidi](ClapTestHost& host)
            {
                Render render;
                for (int block = 0; block < 40 && host.plugin != nullptr; ++block)
                {
                    if (block == 0)
                        asMidi ? host.midi(37, 0x90, 60, 100) : host.noteOn(37, 60, 100.0 / 127.0);
                    if (block == 20)
                        asMidi ? host.midi(5, 0x80, 60, 0) : host.noteOff(5, 60);
                    processInto(host, render);
                }
                return render;
            });
    };
    const auto fromClap = play(false);
    const auto fromMidi = play(true);

    EXPECT_TRUE(fromClap.allFinite());
    EXPECT_GT(fromClap.peak(), 0.01f);
    EXPECT_EQ(fromClap.firstDifference(fromMidi), fromClap.left.size());
    // Nothing sounds before the note's sample.
    EXPECT_TRUE(
        std::all_of(fromClap.left.begin(), fromClap.left.begin() + 37, [](float s) { return s == 0.0f; }));
}

TEST_F(ClapPlugin, ParameterEventTakesEffectAtItsOwnSample)
{
    // A parameter event in the middle of a block changes the sound from its sample on,
    // not from the block's start: the block is split there. The engine works in chunks of
    // 16 samples, so the change shows within a few chunks after the event.
    const auto play = [](std::uint32_t eventTime)
    {
        return playInFreshModule(
            [eventTime](ClapTestHost& host)
            {
                Render warmUp, block;
                if (host.plugin == nullptr)
                    return block;
                const auto cutoff = host.parameterId("VCF Frequency");
                host.noteOn(0, 48, 0.8);
                processInto(host, warmUp);
                if (eventTime < blockSize)
                    host.paramValue(eventTime, cutoff, 0.05);
                processInto(host, block);
                if (eventTime < blockSize)
                    EXPECT_NEAR(host.parameterValue(cutoff), 0.05, 1e-6);
                return block;
            });
    };

    const auto reference = play(blockSize);
    EXPECT_GT(reference.peak(), 0.01f);
    for (const std::uint32_t eventTime : {100u, 333u})
    {
        SCOPED_TRACE(eventTime);
        const auto difference = play(eventTime).firstDifference(reference);
        EXPECT_GE(difference, eventTime);
        EXPECT_LT(difference, eventTime + 64);
    }
}

TEST_F(ClapPlugin, HostTempoReachesTheArpeggiator)
{
    // A held chord through the tempo-synchronised arpeggiator: the host's tempo decides
    // when the notes change, so two tempos render differently and one tempo repeats.
    const auto renderAtTempo = [](double tempo)
    {
        return playInFreshModule(
            [tempo](ClapTestHost& host)
            {
                Render render;
                if (host.plugin == nullptr)
                    return render;
                host.paramValue(0, host.parameterId("Arpeggiator Enable"), 1.0);
                host.flushParameters();

                clap_event_transport_t transport{};
                transport.header = {sizeof(transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
                transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                  CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
                transport.tempo = tempo;
                transport.tsig_num = 4;
                transport.tsig_denom = 4;
                for (const int key : {48, 52, 55})
                    host.noteOn(0, key, 0.8);
                for (int block = 0; block < 100; ++block)
                {
                    host.setTransport(&transport);
                    processInto(host, render);
                    const double beats = blockSize / sampleRate * tempo / 60.0;
                    transport.song_pos_beats +=
                        static_cast<clap_beattime>(std::llround(beats * CLAP_BEATTIME_FACTOR));
                }
                return render;
            });
    };

    const auto slow = renderAtTempo(90.0);
    const auto slowAgain = renderAtTempo(90.0);
    const auto fast = renderAtTempo(180.0);
    EXPECT_GT(slow.peak(), 0.01f);
    EXPECT_EQ(slow.firstDifference(slowAgain), slow.left.size());
    EXPECT_LT(slow.firstDifference(fast), slow.left.size());
}

TEST_F(ClapPlugin, StateRoundTripsToIdenticalBytes)
{
    auto original = makeActiveHost();
    ASSERT_NE(original->plugin, nullptr);
    const auto resonance = original->parameterId("VCF Resonance");
    const auto voices = original->parameterId("Voices");
    original->deactivate();
    original->paramValue(0, resonance, 0.75);
    original->paramValue(0, voices, 9.0);
    original->flushParameters();
    // The host's own changes are not reported back to it.
    EXPECT_TRUE(original->outputEvents.empty());

    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(original->saveState(saved));
    ASSERT_FALSE(saved.empty());

    ClapTestHost restored(ravoModule(), pluginId);
    ASSERT_NE(restored.plugin, nullptr);
    ASSERT_TRUE(restored.loadState(saved));
    EXPECT_EQ(restored.valueRescans, 1);
    EXPECT_NEAR(restored.parameterValue(resonance), 0.75, 1e-6);
    EXPECT_EQ(restored.parameterValue(voices), 9.0);

    std::vector<std::uint8_t> again;
    ASSERT_TRUE(restored.saveState(again));
    EXPECT_EQ(again, saved);

    // A stream that fails part-way loads nothing.
    ClapTestHost untouched(ravoModule(), pluginId);
    ASSERT_NE(untouched.plugin, nullptr);
    EXPECT_FALSE(untouched.loadState(saved, static_cast<std::int64_t>(saved.size() / 2)));
    EXPECT_FALSE(untouched.loadState({}));
    EXPECT_NEAR(untouched.parameterValue(resonance), 0.1, 1e-6);
}

TEST_F(ClapPlugin, LoadReportsFailureForWhatIsNotAWholeStateOfOurs)
{
    ClapTestHost host(ravoModule(), pluginId);
    ASSERT_NE(host.plugin, nullptr);
    const auto resonance = host.parameterId("VCF Resonance");
    host.paramValue(0, resonance, 0.75);
    host.flushParameters();
    std::vector<std::uint8_t> real;
    ASSERT_TRUE(host.saveState(real));

    const auto bytesOf = [](const std::string& text)
    { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    // A state block as the framework writes one: magic number, text length, the text.
    const auto stateBlockOf = [](const std::string& text)
    {
        std::vector<std::uint8_t> block{0x56, 0x43, 0x32, 0x21};
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<std::uint8_t>(text.size() >> (8 * i)));
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(0);
        return block;
    };
    std::vector<std::uint8_t> junk(300);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<std::uint8_t>(i * 151 + 7);

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case refused[] = {
        {"junk bytes", junk},
        {"another plug-in's XML", bytesOf("<?xml version=\"1.0\"?><OTHER_SYNTH Volume=\"0.9\"/>")},
        {"another plug-in's state block", stateBlockOf("<OTHER_SYNTH Volume=\"0.9\"/>")},
        {"a header with no body", {0x56, 0x43, 0x32, 0x21, 0x00, 0x02, 0x00, 0x00}},
        {"the first half of a real state", {real.begin(), real.begin() + static_cast<long>(real.size() / 2)}},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(host.loadState(c.bytes));
        EXPECT_NEAR(host.parameterValue(resonance), 0.75, 1e-6) << "the instance keeps its sound";
    }
    EXPECT_EQ(host.valueRescans, 0) << "nothing changed that the host should read again";

    std::vector<std::uint8_t> after;
    ASSERT_TRUE(host.saveState(after));
    EXPECT_EQ(after, real);
    EXPECT_TRUE(host.loadState(real));
    EXPECT_EQ(host.valueRescans, 1);
}

TEST_F(ClapPlugin, ChangesMadeInsideThePluginReachTheHost)
{
    // A learned controller moves its parameter on the audio thread; the host hears of it
    // through the block's output events.
    auto host = makeActiveHost();
    ASSERT_NE(host->plugin, nullptr);
    const auto cutoff = host->parameterId("VCF Frequency");

    std::vector<std::uint8_t> state;
    ASSERT_TRUE(host->saveState(state));
    std::string text(state.begin(), state.end());
    const std::string unlearned = "MidiLearnVCFFrequency=\"-1\"";
    const auto at = text.find(unlearned);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, unlearned.size(), "MidiLearnVCFFrequency=\"74\"");
    ASSERT_TRUE(host->loadState(std::vector<std::uint8_t>(text.begin(), text.end())));

    host->midi(10, 0xb0, 74, 0);
    Render render;
    processInto(*host, render);
    EXPECT_EQ(host->parameterValue(cutoff), 0.0);

    const auto reported =
        std::find_if(host->outputEvents.begin(), host->outputEvents.end(),
                     [cutoff](const ravo::test::ClapEvent& e)
                     { return e.header.type == CLAP_EVENT_PARAM_VALUE && e.paramValue.param_id == cutoff; });
    ASSERT_NE(reported, host->outputEvents.end());
    EXPECT_EQ(reported->paramValue.value, 0.0);
    // Inside process the plug-in does not ask for a flush: the block carries the change.
    EXPECT_EQ(host->flushRequests, 0);
}

TEST_F(ClapPlugin, NoteOnAtTheSmallestVelocitiesStillPlays)
{
    // A CLAP note-on is a note-on at any velocity: one that rounds to MIDI velocity 0,
    // which MIDI reads as a note-off, plays as MIDI velocity 1 would.
    const auto play = [](double clapVelocity)
    {
        return playInFreshModule(
            [clapVelocity](ClapTestHost& host)
            {
                Render render;
                if (host.plugin == nullptr)
                    return render;
                clapVelocity < 0.0 ? host.midi(0, 0x90, 60, 1) : host.noteOn(0, 60, clapVelocity);
                for (int block = 0; block < 20; ++block)
                    processInto(host, render);
                return render;
            });
    };
    const auto midiVelocityOne = play(-1.0);
    EXPECT_GT(midiVelocityOne.peak(), 0.001f);
    for (const double velocity : {0.0, 1.0 / 300.0})
    {
        SCOPED_TRACE(velocity);
        EXPECT_EQ(play(velocity).firstDifference(midiVelocityOne), midiVelocityOne.left.size());
    }
}

TEST_F(ClapPlugin, ExtensionsUsedBeforeInitAnswerSafely)
{
    // CLAP forbids the order, but a host's scan that asks before init must not crash:
    // every answer is empty or a failure, and nothing is registered with the host.
    ClapTestHost host(ravoModule(), pluginId, true, false);
    ASSERT_NE(host.plugin, nullptr);
    const auto* plugin = host.plugin;

    const auto* params = host.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->count(plugin), 0u);
    clap_param_info_t info{};
    EXPECT_FALSE(params->get_info(plugin, 0, &info));
    double value = 0.0;
    EXPECT_FALSE(params->get_value(plugin, 0, &value));
    char text[CLAP_NAME_SIZE] = {};
    EXPECT_FALSE(params->value_to_text(plugin, 0, 0.5, text, sizeof(text)));
    EXPECT_FALSE(params->text_to_value(plugin, 0, "1", &value));
    host.paramValue(0, 0, 0.5);
    host.flushParameters();
    EXPECT_TRUE(host.outputEvents.empty());

    std::vector<std::uint8_t> state;
    EXPECT_FALSE(host.saveState(state));
    EXPECT_FALSE(host.loadState({'<', 'x', '/', '>'}));

    const auto* latency = host.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(latency->get(plugin), 0u);
    const auto* tail = host.extension<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->get(plugin), 0u);
    EXPECT_EQ(host.extension<clap_plugin_gui_t>(CLAP_EXT_GUI), nullptr);

    EXPECT_FALSE(host.activate(sampleRate, blockSize));
    plugin->reset(plugin);
    plugin->on_main_thread(plugin);
    EXPECT_TRUE(host.registeredFds.empty());
    EXPECT_EQ(host.registeredTimers, 0);
}

TEST_F(ClapPlugin, StateStreamIsReadNoFurtherThanTheStateReaderTakes)
{
    // A stream that never ends is refused once it passes the largest state block the
    // state reader takes (a 1 MiB document and its header), not read to its end.
    ClapTestHost host(ravoModule(), pluginId);
    ASSERT_NE(host.plugin, nullptr);
    std::uint64_t bytesRead = 0;
    EXPECT_FALSE(host.loadEndlessState(bytesRead));
    EXPECT_GT(bytesRead, std::uint64_t{1} << 20);
    EXPECT_LT(bytesRead, std::uint64_t{2} << 20);
    EXPECT_EQ(host.valueRescans, 0);
}

TEST_F(ClapPlugin, EditorTakesTheSizesAdjustSizeGives)
{
    // Whatever size the host proposes, the one adjust_size answers is one set_size takes
    // exactly, from whichever size the editor had before.
    ClapTestHost host(ravoModule(), pluginId);
    ASSERT_NE(host.plugin, nullptr);
    const auto* gui = host.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->can_resize(host.plugin));

    for (const auto& [proposedWidth, proposedHeight] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0},
                                                              {1000, 700},
                                                              {901, 468},
                                                              {1300, 600},
                                                              {1201, 626},
                                                              {1537, 811},
                                                              {5000, 5000},
                                                              {700, 2000}})
    {
        SCOPED_TRACE(std::to_string(proposedWidth) + " x " + std::to_string(proposedHeight));
        std::uint32_t width = proposedWidth, height = proposedHeight;
        ASSERT_TRUE(gui->adjust_size(host.plugin, &width, &height));
        EXPECT_TRUE(gui->set_size(host.plugin, width, height));
        std::uint32_t shownWidth = 0, shownHeight = 0;
        ASSERT_TRUE(gui->get_size(host.plugin, &shownWidth, &shownHeight));
        EXPECT_EQ(shownWidth, width);
        EXPECT_EQ(shownHeight, height);
    }
    gui->destroy(host.plugin);
}

void showAndCloseEditor(bool offerRunLoop)
{
    ClapTestHost host(ravoModule(), pluginId, offerRunLoop);
    ASSERT_NE(host.plugin, nullptr);
    const auto* gui = host.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);

    EXPECT_TRUE(gui->is_api_supported(host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->is_api_supported(host.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui->is_api_supported(host.plugin, "win32", false));

    // A host that makes the editor before it has called the plug-in back gets the loop's
    // descriptors and timer with the editor.
    EXPECT_TRUE(host.registeredFds.empty());
    ASSERT_TRUE(gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(host.registeredTimers, offerRunLoop ? 1 : 0);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(host.plugin, &width, &height));
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);

    ravo::test::ClapTestWindow parent(static_cast<int>(width), static_cast<int>(height));
    ASSERT_TRUE(parent.isOpen());
    ASSERT_TRUE(host.showEditorIn(parent.getId()));

    // The editor becomes a mapped child of the host's window, at the size it reported, and
    // paints itself through the host's loop; the X11 connection joined the descriptors.
    const auto onlyChild = [&parent](auto&& test)
    {
        const auto children = parent.children();
        return children.size() == 1 && test(children[0]);
    };
    EXPECT_TRUE(host.runLoopUntil(
        [&]
        { return onlyChild([](const auto& child) { return child.mapped; }) && parent.countColours() > 8; }));
    auto children = parent.children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0].mapped);
    EXPECT_EQ(children[0].width, static_cast<int>(width));
    EXPECT_EQ(children[0].height, static_cast<int>(height));
    EXPECT_GT(parent.countColours(), 8);
    EXPECT_EQ(host.registeredFds.size() >= 2, offerRunLoop);

    // The host drags the window larger: the editor takes the size it agreed to, and does
    // not ask the host to resize in answer. A size outside its limits or its aspect ratio
    // is refused and leaves it as it was.
    if (gui->can_resize(host.plugin))
    {
        for (const auto& [askedWidth, askedHeight] :
             std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0},
                                                                  {1, 1},
                                                                  {width * 3, height * 3},
                                                                  {width, height * 2},
                                                                  {width * 2, height},
                                                                  {width + 9, height}})
        {
            SCOPED_TRACE(std::to_string(askedWidth) + " x " + std::to_string(askedHeight));
            EXPECT_FALSE(gui->set_size(host.plugin, askedWidth, askedHeight));
            std::uint32_t keptWidth = 0, keptHeight = 0;
            ASSERT_TRUE(gui->get_size(host.plugin, &keptWidth, &keptHeight));
            EXPECT_EQ(keptWidth, width);
            EXPECT_EQ(keptHeight, height);
        }
        EXPECT_TRUE(gui->set_size(host.plugin, width, height));

        std::uint32_t newWidth = width * 5 / 4, newHeight = height * 5 / 4 + 7;
        ASSERT_TRUE(gui->adjust_size(host.plugin, &newWidth, &newHeight));
        clap_gui_resize_hints_t hints{};
        ASSERT_TRUE(gui->get_resize_hints(host.plugin, &hints));
        if (hints.preserve_aspect_ratio)
            EXPECT_NEAR(static_cast<double>(newWidth) / newHeight,
                        static_cast<double>(hints.aspect_ratio_width) / hints.aspect_ratio_height, 0.01);
        ASSERT_TRUE(gui->set_size(host.plugin, newWidth, newHeight));
        EXPECT_TRUE(host.runLoopUntil(
            [&]
            {
                return onlyChild(
                    [&](const auto& child) {
                        return child.width == static_cast<int>(newWidth) &&
                               child.height == static_cast<int>(newHeight);
                    });
            }));
        std::uint32_t shownWidth = 0, shownHeight = 0;
        ASSERT_TRUE(gui->get_size(host.plugin, &shownWidth, &shownHeight));
        EXPECT_EQ(shownWidth, newWidth);
        EXPECT_EQ(shownHeight, newHeight);
        children = parent.children();
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0].width, static_cast<int>(newWidth));
        EXPECT_EQ(children[0].height, static_cast<int>(newHeight));
        EXPECT_TRUE(host.resizeRequests.empty());
    }

    EXPECT_TRUE(gui->hide(host.plugin));
    EXPECT_TRUE(
        host.runLoopUntil([&] { return onlyChild([](const auto& child) { return !child.mapped; }); }));

    gui->destroy(host.plugin);
    EXPECT_TRUE(host.runLoopUntil([&] { return parent.children().empty(); }));
}

TEST_F(ClapPlugin, EditorOpensInTheHostWindowAndCloses)
{
    // With the host's run loop the editor runs on the host's main thread; without it, on
    // the module's own message thread, which the host's calls then wait for.
    for (const bool offerRunLoop : {true, false})
    {
        SCOPED_TRACE(offerRunLoop ? "host run loop" : "module's own message thread");
        showAndCloseEditor(offerRunLoop);
    }
}
// Waits for a condition another thread makes true.
template <typename Condition> bool waitFor(Condition&& condition)
{
    return ravo::test::waitUntil(std::forward<Condition>(condition));
}

TEST(ClapPluginThreads, ResetOnTheAudioThreadDoesNotRaceAStateLoad)
{
    // The host resets the effects on the audio thread while its main thread loads states
    // that clear the same buffers: reset waits for a load (the thread sanitizer build
    // would report the race), and the last state loaded is the one in place.
    ASSERT_TRUE(ravoModule().isLoaded()) << ravoModule().getError();
    ClapTestHost host(ravoModule(), pluginId);
    ASSERT_NE(host.plugin, nullptr);
    const auto resonance = host.parameterId("VCF Resonance");
    std::vector<std::uint8_t> plain, changed;
    ASSERT_TRUE(host.saveState(plain));
    host.paramValue(0, resonance, 0.75);
    host.flushParameters();
    ASSERT_TRUE(host.saveState(changed));
    ASSERT_TRUE(host.activate(sampleRate, blockSize));

    std::atomic<bool> stop{false};
    std::atomic<int> resets{0};
    std::thread audio(
        [&stop, &resets, plugin = host.plugin]
        {
            while (!stop.load())
            {
                plugin->reset(plugin);
                resets.fetch_add(1);
            }
        });
    EXPECT_TRUE(waitFor([&resets] { return resets.load() > 0; }));
    for (int load = 0; load < 20; ++load)
        EXPECT_TRUE(host.loadState(load % 2 == 0 ? plain : changed));
    const int resetsDuringLoads = resets.load();
    EXPECT_TRUE(waitFor([&] { return resets.load() > resetsDuringLoads; }));
    stop = true;
    audio.join();
    EXPECT_NEAR(host.parameterValue(resonance), 0.75, 1e-6);
}
} // namespace

int main(int argc, char** argv)
{
    ravo::test::isolateUserFolders();
    ravo::test::turnOffBackgroundHiss();
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") != nullptr)
        ravo::test::internWindowManagerAtoms();
    const int result = RUN_ALL_TESTS();
    // Unloaded as a host unloads it, while the test program still runs.
    loadedModule().reset();
    return result;
}
