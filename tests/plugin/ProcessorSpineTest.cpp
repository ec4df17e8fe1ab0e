// The processor's fixed answers to hosts, its bus layouts, the MIDI channel filter,
// the soft clipper and the block road's bookkeeping.
#include "core/RavoProcessor.h"
#include "core/SoftClipper.h"
#include "support/AllocationCounter.h"
#include "support/RavoProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a host layout: a disabled input set adds no input bus at all, so the layout has zero
// inputs, while exactly one output bus is always added.
Layout makeLayout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    if (!in.isDisabled())
        layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

// Copies out each event's message in the buffer's own order, which is by sample position, so tests
// can compare what a filter left behind.
std::vector<juce::MidiMessage> messagesOf(const juce::MidiBuffer& buffer)
{
    std::vector<juce::MidiMessage> out;
    for (const auto event : buffer)
        out.push_back(event.getMessage());
    return out;
}

// Each test gets a freshly constructed processor, so no state carries over from one test to the
// next.
class ProcessorSpine : public ::testing::Test
{
protected:
    RavoProcessor processor;
};

TEST_F(ProcessorSpine, AnswersHostsWithFixedValues)
{
    EXPECT_EQ(processor.getName(), "RAVO");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // With one program only, asking for program 5 must leave the current program at 0.
    processor.setCurrentProgram(5);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // An unnamed program is refused by VST3 validators, so the one program has a name.
    EXPECT_EQ(processor.getProgramName(0), "Default");
    EXPECT_EQ(processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
}

TEST_F(ProcessorSpine, AcceptsOnlyMonoOrStereoOutputWithoutInput)
{
    const auto none = juce::AudioChannelSet::disabled();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto three = juce::AudioChannelSet::createLCR();

    EXPECT_TRUE(processor.checkBusesLayoutSupported(makeLayout(none, mono)));
    EXPECT_TRUE(processor.checkBusesLayoutSupported(makeLayout(none, stereo)));
    // Any input bus is refused, even alongside a stereo output.
    EXPECT_FALSE(processor.checkBusesLayoutSupported(makeLayout(mono, stereo)));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(makeLayout(stereo, stereo)));
    // LCR has three output channels, so it is refused even with no input.
    EXPECT_FALSE(processor.checkBusesLayoutSupported(makeLayout(none, three)));
}

TEST_F(ProcessorSpine, BlockSizeBelowOneIsStoredAs256)
{
    // Both 0 and a negative request fall back to 256, while the sample rate is stored exactly as
    // given.
    for (const int requested : {0, -5})
    {
        processor.prepareToPlay(48000.0, requested);
        EXPECT_EQ(RavoProcessorTestAccess::preparedBlockSize(processor), 256);
        EXPECT_EQ(RavoProcessorTestAccess::preparedSampleRate(processor), 48000.0);
    }
    processor.prepareToPlay(44100.0, 64);
    EXPECT_EQ(RavoProcessorTestAccess::preparedBlockSize(processor), 64);
    // After a plain prepare, the parameters-changed flag is expected to be clear.
    EXPECT_FALSE(RavoProcessorTestAccess::parametersChanged(processor).load());
}

struct ChannelFilterCase
{
    const char* name;
    int channel;
    // Same order as the input messages built in the test: channel-1 note, channel-2 note, clock.
    std::vector<bool> kept; // note on channel 1, note on channel 2, MIDI clock

    friend void PrintTo(const ChannelFilterCase& c, std::ostream* out) { *out << c.name; }
};

class MidiChannelFilter : public ::testing::TestWithParam<ChannelFilterCase>
{
};

TEST_P(MidiChannelFilter, KeepsTheChosenChannel)
{
    RavoProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    // Events go in at sample offsets 0, 3 and 6, so the buffer keeps this order and the kept flags
    // can be matched by index.
    const std::vector<juce::MidiMessage> input{juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90),
                                               juce::MidiMessage::noteOn(2, 60, (juce::uint8) 90),
                                               juce::MidiMessage::midiClock()};
    juce::MidiBuffer midi;
    for (size_t i = 0; i < input.size(); ++i)
        midi.addEvent(input[i], (int) i * 3);

    processor.filterMidiChannel(midi, GetParam().channel);

    std::vector<juce::MidiMessage> expected;
    for (size_t i = 0; i < input.size(); ++i)
        if (GetParam().kept[i])
            expected.push_back(input[i]);
    const auto out = messagesOf(midi);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].getDescription(), expected[i].getDescription());
}

// A chosen channel also drops the clock, which carries no channel; only -1 passes everything
// through.
INSTANTIATE_TEST_SUITE_P(Channels, MidiChannelFilter,
                         ::testing::Values(ChannelFilterCase{"Channel1", 1, {true, false, false}},
                                           ChannelFilterCase{"Channel2", 2, {false, true, false}},
                                           ChannelFilterCase{"AllChannels", -1, {true, true, true}}),
                         ::testing::PrintToStringParamName());

TEST(MidiChannelFilterBytes, DropsNotesWhoseKeyByteIsAbove127)
{
    RavoProcessor processor;
    juce::MidiBuffer midi;
    // The raw key bytes 200 and 128 lie outside the 7-bit range, so both notes must go; the
    // controller's data byte, 200 & 0x7F = 72, is valid and stays.
    const juce::uint8 badOn[] = {0x90, 200, 100};
    const juce::uint8 badOff[] = {0x80, 128, 0};
    const juce::uint8 goodOn[] = {0x90, 64, 100};
    const juce::uint8 controller[] = {0xB0, 200 & 0x7F, 5};
    midi.addEvent(badOn, 3, 0);
    midi.addEvent(badOff, 3, 1);
    midi.addEvent(goodOn, 3, 2);
    midi.addEvent(controller, 3, 3);

    processor.filterMidiChannel(midi, -1);

    const auto out = messagesOf(midi);
    // Only the note-on with key 64 and the controller are expected to survive, in that order.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].isNoteOn());
    EXPECT_EQ(out[0].getNoteNumber(), 64);
    EXPECT_TRUE(out[1].isController());
}

TEST(SoftClipper, MatchesItsCurve)
{
    struct Case
    {
        float in, out;
    };
    // Each case is checked against a fixed curve value; a negated input must give the exact
    // negated output, not merely a close one.
    for (const auto c : {Case{0.0f, 0.0f}, Case{0.5f, 0.4617f}, Case{1.0f, 0.7618f}, Case{2.0f, 0.9637f},
                         Case{10.0f, 1.0003f}})
    {
        EXPECT_NEAR(softClipSample(c.in), c.out, 5e-5f) << c.in;
        EXPECT_EQ(softClipSample(-c.in), -softClipSample(c.in)) << "odd symmetry at " << c.in;
    }
    // For huge inputs the curve ends just above 1 rather than at 1, and this pins that value.
    EXPECT_NEAR(softClipSample(1.0e6f), 1.00808f, 1e-4f);
}

// The buffer starts full of 0.5 and a note-on is queued, so silence here shows that bypass clears
// the output instead of passing input or playing the note.
TEST_F(ProcessorSpine, BypassedProcessingIsSilent)
{
    processor.prepareToPlay(48000.0, 128);
    juce::AudioBuffer<float> buffer(2, 128);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            buffer.setSample(ch, i, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
    processor.processBlockBypassed(buffer, midi);
    // A magnitude of zero means every sample on both channels is exactly 0.
    EXPECT_EQ(buffer.getMagnitude(0, 128), 0.0f);
}

TEST_F(ProcessorSpine, EveryBlockEmptiesTheMidiBufferEvenAtLengthZero)
{
    processor.prepareToPlay(48000.0, 128);
    // Even a zero-length block must consume the queued MIDI, otherwise the same events would be
    // played again in the next call.
    for (const int length : {0, 1, 128})
    {
        juce::AudioBuffer<float> buffer(2, length);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, 64), 0);
        processor.processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty()) << "length " << length;
    }
}

TEST_F(ProcessorSpine, ProcessBlockDoesNotAllocate)
{
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    // Reserving MIDI storage up front keeps addEvent from growing the buffer; the counter only
    // brackets processBlock in any case.
    midi.ensureSize(4096);
    // A pending all-notes-off is handled in the first measured block, so that path is checked for
    // allocations too.
    processor.requestAllNotesOff();

    ravo::test::AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        if (block % 10 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60 + block / 10, (juce::uint8) 100), 7);
        counter.start();
        processor.processBlock(buffer, midi);
        counter.stop();
        // ASSERT stops at the first block that allocates and names it.
        ASSERT_TRUE(counter.clean()) << "block " << block << ": " << counter.allocations() << " allocations";
    }
}
} // namespace
