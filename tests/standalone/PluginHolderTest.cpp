// The plug-in holder's helpers that need no device: the settings file's state text, the
// callback that cuts device blocks to the prepared size, and what a state file the user
// chose does.
#include "boundary/CheckedFileWriter.h"
#include "core/RavoProcessor.h"
#include "standalone/FakeAudioDevice.h"
#include "standalone/VortelStandalonePluginHolder.h"
#include "support/GuiTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
// Records each slice the enforcer hands on: its length and where its first output channel
// starts in the device's buffer.
struct SliceRecorder final : juce::AudioIODeviceCallback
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
    ravo::test::FakeDeviceSetup setup;
    setup.bufferSizes = {c.reportedBufferSize};
    ravo::test::FakeAudioIODevice device("Fake device", setup);
    device.open({}, juce::BigInteger(3), 48000.0, c.reportedBufferSize);
    device.forceCurrentBufferSize(c.reportedBufferSize);

    SliceRecorder recorder;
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
        << "each slice's output pointers advance by the slices before it";
}

INSTANTIATE_TEST_SUITE_P(Cases, StandaloneBlockSplitter,
                         ::testing::Values(SplitCase{512, 1100, {512, 512, 76}}, SplitCase{512, 512, {512}},
                                           SplitCase{512, 100, {100}},
                                           // A device that reported no buffer size: blocks go whole.
                                           SplitCase{0, 1100, {1100}}),
                         [](const auto& info)
                         {
                             return std::to_string(info.param.blockLength) + "SamplesInBlocksOf" +
                                    std::to_string(info.param.reportedBufferSize);
                         });

namespace
{
juce::AlertWindow* openAlert()
{
    return dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
}

// Waits for the warning box, reads its title and its text as read out to the user
// ("title. message"), and closes it as the user does, with its button.
std::pair<juce::String, juce::String> readAndCloseAlert()
{
    constexpr int deadlineMs = ravo::test::hungTestLimitMs;
    if (!ravo::test::dispatchMessagesUntil([] { return openAlert() != nullptr; }, deadlineMs))
        return {};
    auto* alert = openAlert();
    std::pair<juce::String, juce::String> shown{alert->getName(), alert->getDescription()};
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->triggerClick();
    ravo::test::dispatchMessagesUntil([] { return openAlert() == nullptr; }, deadlineMs);
    return shown;
}
} // namespace

TEST(StandaloneStateFile, AFileThatIsNoStateShowsAnErrorAndChangesNothing)
{
    VortelStandalonePluginHolder holder(nullptr);
    auto* processor = dynamic_cast<RavoProcessor*>(holder.processor.get());
    ASSERT_NE(processor, nullptr);
    processor->getRavoParameters().vcfResonance->setValueNotifyingHost(0.6f);
    juce::MemoryBlock state;
    processor->getStateInformation(state);

    const auto folder = juce::File(ravo::test::testHome()).getChildFile("state-files");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = [&folder](const char* name) { return folder.getChildFile(name); };
    ASSERT_TRUE(
        file("other.xml").replaceWithText("<?xml version=\"1.0\"?>\n<OTHER_PROGRAM Volume=\"0.9\"/>\n"));
    ASSERT_TRUE(file("half").replaceWithData(state.getData(), state.getSize() / 2));
    ASSERT_TRUE(file("empty").create());
    ASSERT_TRUE(file("state").replaceWithData(state.getData(), state.getSize()));
    // What is no regular file within the largest state's size: opening a FIFO waits for a
    // writer for ever, and the zero device or a 10 GB file would be read without end.
    ASSERT_EQ(::mkfifo(file("fifo").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(file("zeros"), true));
    ASSERT_TRUE(file("huge").create());
    ASSERT_EQ(::truncate(file("huge").getFullPathName().toRawUTF8(), off_t{10} << 30), 0);

    const juce::String notAState = "The specified file is not a saved state!";
    const juce::String unreadable = "Couldn't read from the specified file!";
    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const Case refused[] = {
        {file("other.xml"), notAState}, {file("half"), notAState},  {file("empty"), notAState},
        {file("missing"), unreadable},  {folder, unreadable},       {file("fifo"), unreadable},
        {file("zeros"), unreadable},    {file("huge"), unreadable},
    };

    auto& resonance = *processor->getRavoParameters().vcfResonance;
    resonance.setValueNotifyingHost(0.2f);
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.file.getFileName());
        EXPECT_FALSE(holder.loadStateFile(c.file));
        const auto [title, text] = readAndCloseAlert();
        EXPECT_EQ(title, "Error whilst loading");
        EXPECT_EQ(text, "Error whilst loading. " + c.message);
        EXPECT_FLOAT_EQ(resonance.getValue(), 0.2f) << "the sound stays as it was";
    }

    EXPECT_TRUE(holder.loadStateFile(file("state")));
    EXPECT_FLOAT_EQ(resonance.getValue(), 0.6f);
    ravo::test::dispatchPendingMessages();
    EXPECT_EQ(openAlert(), nullptr);
    folder.deleteRecursively();
}

// "Save current state..." over a state file, on a disk that fails part way in any of the
// ways a disk fails: the old file keeps its bytes, no temporary file is left, and the user
// is told; once the disk takes the bytes, the file holds the state.
TEST(StandaloneStateFile, ASaveThatFailsKeepsTheOldFileAndShowsAnError)
{
    VortelStandalonePluginHolder holder(nullptr);
    ASSERT_NE(holder.processor, nullptr);
    juce::MemoryBlock state;
    holder.processor->getStateInformation(state);

    const auto folder = juce::File(ravo::test::testHome()).getChildFile("state-saves");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("my sound");
    const juce::MemoryBlock old(std::string(1732, 'o').data(), 1732);
    ASSERT_TRUE(file.replaceWithData(old.getData(), old.getSize()));

    using Fault = vortel::CheckedFileWriter::Fault;
    // The switch fails a write() that starts at or after the byte given; a short write stops
    // part way at it.
    const std::pair<Fault, juce::int64> failures[] = {
        {Fault::shortWrite, 100}, {Fault::noSpace, 0}, {Fault::ioError, 0}, {Fault::syncError, 100}};
    for (const auto& [fault, failAt] : failures)
    {
        SCOPED_TRACE(static_cast<int>(fault));
        vortel::CheckedFileWriter::forTestsFailAfter(failAt, fault);
        const bool saved = holder.saveStateFile(file);
        vortel::CheckedFileWriter::forTestsFailAfter(-1);
        EXPECT_FALSE(saved);
        const auto [title, text] = readAndCloseAlert();
        EXPECT_EQ(title, "Error whilst saving");
        EXPECT_EQ(text, "Error whilst saving. Couldn't write to the specified file!");

        juce::MemoryBlock kept;
        ASSERT_TRUE(file.loadFileAsData(kept));
        EXPECT_TRUE(kept == old);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
    }

    EXPECT_TRUE(holder.saveStateFile(file));
    juce::MemoryBlock written;
    ASSERT_TRUE(file.loadFileAsData(written));
    EXPECT_TRUE(written == state);
    ravo::test::dispatchPendingMessages();
    EXPECT_EQ(openAlert(), nullptr);
    folder.deleteRecursively();
}
