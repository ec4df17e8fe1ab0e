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
    ravo::SynthVoice::forTestsSeedWarmUp(0x5eedu);
    auto adapter = std::make_unique<SynthEngineAdapter>();
    adapter->engine.setParameter(ravo::EngineParam::envS, 8.0f);
    adapter->engine.setParameter(ravo::EngineParam::envR, 4.0f);
    return adapter;
}

// Renders the script in blocks of the given size; returns both channels one after the other.
std::vector<float> renderInBlocks(int blockSize)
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

namespace
{
struct RawEvent
{
    int position;
    std::vector<uint8_t> bytes;
};

// The three-byte messages of the script and the given raw ones, rendered in one block
// into one channel.
std::vector<float> renderScriptWith(const std::vector<RawEvent>& extra)
{
    auto adapter = makeAdapter();
    juce::MidiBuffer midi;
    for (const auto& e : script())
        if (e.message.getRawDataSize() >= 3 && e.position < totalSamples)
            midi.addEvent(e.message, e.position);
    for (const auto& r : extra)
        midi.addEvent(r.bytes.data(), static_cast<int>(r.bytes.size()), r.position);

    juce::AudioBuffer<float> buffer(1, totalSamples);
    adapter->processBlock(buffer, midi);
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + totalSamples};
}
} // namespace

// The engine reads three bytes of every message. Behind a short message in the buffer's
// storage lies the next event's sample position, low byte first, and the positions here
// are chosen so that those bytes, read as data, would start notes: a note-on cut after
// its status at 200 would read key 44 velocity 1 from position 300 (0x12C), one cut
// after its key at 300 would read velocity 100 from position 356 (0x164). Padded with
// zeros they are note-offs of keys nobody holds, and a program change and channel
// pressure mean nothing to the engine.
TEST(SynthEngineAdapter, ShortMessagesChangeNothing)
{
    const std::vector<RawEvent> shortMessages = {
        {200, {0x90}}, {300, {0x90, 69}}, {356, {0xB0, 74, 3}}, {600, {0xC0, 5}}, {650, {0xD0, 70}}};

    juce::MidiBuffer layout;
    for (const auto& r : shortMessages)
        layout.addEvent(r.bytes.data(), static_cast<int>(r.bytes.size()), r.position);
    std::vector<std::vector<uint8_t>> stray;
    for (const auto event : layout)
        if (event.numBytes < 3 && (event.data[0] & 0xF0) == 0x90)
            stray.push_back({event.data, event.data + 3});
    ASSERT_EQ(stray, (std::vector<std::vector<uint8_t>>{{0x90, 0x2C, 0x01}, {0x90, 69, 100}}))
        << "the buffer no longer stores the next position right behind a message";

    const auto without = renderScriptWith({{356, {0xB0, 74, 3}}});
    ASSERT_NE(renderScriptWith({{200, stray[0]}, {300, stray[1]}, {356, {0xB0, 74, 3}}}), without)
        << "the stray bytes would be audible";
    EXPECT_EQ(renderScriptWith(shortMessages), without);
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

// Events that share a sample position are all handled before the samples from there on
// are rendered. At a chunk boundary that is audible: had rendering gone on between them,
// the engine would have computed the chunk with the first event only.
TEST(SynthEngineAdapter, SameSampleEventsAreHandledBeforeRendering)
{
    constexpr int at = 32, length = 256;
    const uint8_t first[] = {0x90, 60, 100};
    const uint8_t second[] = {0x90, 64, 90};
    const uint8_t third[] = {0xE0, 0, 100};

    auto adapter = makeAdapter();
    juce::MidiBuffer midi;
    for (const auto* message : {first, second, third})
        midi.addEvent(message, 3, at);
    juce::AudioBuffer<float> buffer(1, length);
    adapter->processBlock(buffer, midi);
    const std::vector<float> rendered(buffer.getReadPointer(0), buffer.getReadPointer(0) + length);

    // The engine driven by hand, with `between` samples rendered after the first event.
    const auto byHand = [&](int between)
    {
        const juce::ScopedNoDenormals noDenormals;
        auto reference = makeAdapter();
        auto& engine = reference->engine;
        std::vector<float> out(length);
        engine.renderMono(out.data(), at);
        engine.handleMidiMessage(first, true);
        engine.renderMono(out.data() + at, between);
        engine.handleMidiMessage(second, true);
        engine.handleMidiMessage(third, true);
        engine.renderMono(out.data() + at + between, length - at - between);
        return out;
    };
    ASSERT_NE(byHand(1), byHand(0)) << "rendering between the events would be audible";
    EXPECT_EQ(rendered, byHand(0));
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
