#include "core/SynthEngineAdapter.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct TimedMessage
{
    int position;
    juce::MidiMessage message;
};

// Notes, wheels and the two short message kinds, spread over chunk boundaries and
// between them; the last one lies past the end of the render.
std::vector<TimedMessage> script()
{
    return {
        // clang-format off
        { 0, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100) },
        { 5, juce::MidiMessage::noteOn(1, 64, (juce::uint8) 90) },
        { 5, juce::MidiMessage::controllerEvent(1, 74, 3) },
        { 16, juce::MidiMessage::noteOn(2, 67, (juce::uint8) 80) },
        { 37, juce::MidiMessage::pitchWheel(1, 12000) },
        { 100, juce::MidiMessage::controllerEvent(1, 1, 90) },
        { 333, juce::MidiMessage::programChange(1, 5) },
        { 513, juce::MidiMessage::noteOff(1, 60) },
        { 600, juce::MidiMessage::channelPressureChange(1, 70) },
        { 700, juce::MidiMessage::noteOff(1, 64) },
        { 1199, juce::MidiMessage::noteOn(1, 72, (juce::uint8) 127) },
        { 1300, juce::MidiMessage::noteOff(1, 72) },
        // clang-format on
    };
}

constexpr int totalSamples = 1200;

std::unique_ptr<SynthEngineAdapter> makeAdapter()
{
    ravo::SynthVoice::seedWarmUp(0x5eedu);
    auto adapter = std::make_unique<SynthEngineAdapter>();
    adapter->engine.setParameter(ravo::EngineParam::envS, 8.0f);
    adapter->engine.setParameter(ravo::EngineParam::envR, 4.0f);
    return adapter;
}

// Renders the script in blocks of the given size; returns both channels one after the other.
std::vector<float> renderInBlocks(int blockSize, bool withShortMessages = true)
{
    auto adapter = makeAdapter();
    const auto events = script();
    std::vector<float> out;
    std::vector<float> right;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const int n = std::min(blockSize, totalSamples - start);
        const bool last = start + n >= totalSamples;
        juce::MidiBuffer midi;
        for (const auto& e : events)
        {
            if (!withShortMessages && e.message.getRawDataSize() < 3)
                continue;
            if (e.position >= start && (e.position < start + n || last))
                midi.addEvent(e.message, e.position - start);
        }

        juce::AudioBuffer<float> buffer(2, n);
        buffer.clear();
        adapter->processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
        right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + n);
    }

    EXPECT_EQ(adapter->engine.heldNotes.length, 1) << "the event past the end was not handled";
    out.insert(out.end(), right.begin(), right.end());
    return out;
}
} // namespace

TEST(SynthEngineAdapter, BlockSizesDoNotChangeTheOutput)
{
    const auto reference = renderInBlocks(totalSamples);
    float peak = 0.0f;
    for (float v : reference)
        peak = std::max(peak, std::abs(v));
    ASSERT_GT(peak, 0.01f);

    for (int blockSize : {1, 15, 16, 17, 512})
        EXPECT_EQ(renderInBlocks(blockSize), reference) << "block size " << blockSize;
}

TEST(SynthEngineAdapter, ShortMessagesChangeNothing)
{
    EXPECT_EQ(renderInBlocks(64, false), renderInBlocks(64, true));
}

TEST(SynthEngineAdapter, ChannelLayouts)
{
    const auto reference = renderInBlocks(totalSamples);

    for (int channels : {1, 3})
    {
        auto adapter = makeAdapter();
        juce::MidiBuffer midi;
        for (const auto& e : script())
            midi.addEvent(e.message, e.position);

        juce::AudioBuffer<float> buffer(channels, totalSamples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 7.0f, totalSamples);
        adapter->processBlock(buffer, midi);

        const float* ch0 = buffer.getReadPointer(0);
        EXPECT_EQ(std::vector<float>(ch0, ch0 + totalSamples),
                  std::vector<float>(reference.begin(), reference.begin() + totalSamples))
            << channels << " channels";
        for (int c = 1; c < channels; ++c)
            EXPECT_EQ(buffer.getSample(c, 100), 7.0f) << "channel " << c << " must stay untouched";
    }
}

TEST(SynthEngineAdapter, SameSampleEventsAreHandledBeforeRendering)
{
    auto adapter = makeAdapter();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    juce::AudioBuffer<float> buffer(2, 64);
    adapter->processBlock(buffer, midi);
    EXPECT_EQ(adapter->engine.heldNotes.length, 0);
    for (const auto& v : adapter->engine.voices)
        EXPECT_EQ(v.gate, 0.0f);
}

TEST(SynthEngineAdapter, ProcessingAllocatesNothing)
{
    auto adapter = makeAdapter();
    juce::MidiBuffer midi;
    for (const auto& e : script())
        midi.addEvent(e.message, e.position % 512);
    juce::AudioBuffer<float> buffer(2, 512);

    ravo::test::AllocationCounter counter;
    counter.start();
    adapter->processBlock(buffer, midi);
    adapter->processBlock(buffer, midi);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations();
}
