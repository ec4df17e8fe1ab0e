// The plug-in holder's pieces that need no device: the settings file's state text and the
// callback that cuts device blocks to the prepared size.
#include "standalone/FakeAudioDevice.h"
#include "standalone/VortelStandalonePluginHolder.h"

#include <gtest/gtest.h>

#include <vector>

using vortel::VortelStandalonePluginHolder;

TEST(StandaloneStateText, EncodesInTheFrameworksSixBitForm)
{
    juce::MemoryBlock abc("abc", 3);
    EXPECT_EQ(VortelStandalonePluginHolder::encodeState(abc), "3.gI1X");
    EXPECT_EQ(VortelStandalonePluginHolder::encodeState({}), "0.");

    juce::MemoryBlock decoded;
    ASSERT_TRUE(VortelStandalonePluginHolder::decodeState("3.gI1X", decoded));
    EXPECT_EQ(decoded, abc);

    EXPECT_FALSE(VortelStandalonePluginHolder::decodeState("gI1X", decoded)) << "no '.' is no state";
}

namespace
{
// Records each piece the enforcer hands on: its length and where its first output channel
// starts in the device's buffer.
struct PieceRecorder final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        sizes.push_back(numSamples);
        offsets.push_back(numOutputs > 0 ? static_cast<int>(outputs[0] - deviceBuffer) : -1);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    const float* deviceBuffer = nullptr;
    std::vector<int> sizes, offsets;
};

struct SplitCase
{
    int reportedBufferSize;
    int blockLength;
    std::vector<int> expectedSizes;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.blockLength << " samples at a reported size of " << c.reportedBufferSize;
}
} // namespace

class StandaloneBlockSplitter : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(StandaloneBlockSplitter, CutsDeviceBlocksToTheReportedSize)
{
    const auto& c = GetParam();
    ravo::test::FakeDeviceSpec spec;
    spec.bufferSizes = {c.reportedBufferSize};
    ravo::test::FakeAudioIODevice device("Fake device", spec);
    device.open({}, juce::BigInteger(3), 48000.0, c.reportedBufferSize);
    device.forceCurrentBufferSize(c.reportedBufferSize);

    PieceRecorder recorder;
    VortelStandalonePluginHolder::CallbackMaxSizeEnforcer enforcer(recorder);
    enforcer.audioDeviceAboutToStart(&device);

    juce::AudioBuffer<float> output(2, c.blockLength);
    recorder.deviceBuffer = output.getReadPointer(0);
    enforcer.audioDeviceIOCallbackWithContext(nullptr, 0, output.getArrayOfWritePointers(), 2, c.blockLength,
                                              {});

    EXPECT_EQ(recorder.sizes, c.expectedSizes);
    std::vector<int> expectedOffsets;
    int position = 0;
    for (const auto size : c.expectedSizes)
    {
        expectedOffsets.push_back(position);
        position += size;
    }
    EXPECT_EQ(recorder.offsets, expectedOffsets)
        << "each piece's output pointers advance by the pieces before it";
}

INSTANTIATE_TEST_SUITE_P(Cases, StandaloneBlockSplitter,
                         ::testing::Values(SplitCase{512, 1100, {512, 512, 76}}, SplitCase{512, 512, {512}},
                                           SplitCase{512, 100, {100}},
                                           // A device that reported no buffer size: blocks go whole.
                                           SplitCase{0, 1100, {1100}}));
