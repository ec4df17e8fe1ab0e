// Every save of the product and its tools, made to fail: the checked writer failing at a
// chosen byte in each way a disk fails, and a real full file system. Each time the old
// file stays byte for byte as it was, nothing is left beside it, and the person is told:
// by the save's own message where they asked for it (a preset, a render), on standard
// error where nobody did (the settings files, the notifications cache).
#include "boundary/CheckedFileWriter.h"
#include "core/GlobalSettings.h"
#include "core/PluginNotifications.h"
#include "core/RavoProcessor.h"
#include "plugin/StateTestSupport.h"
#include "support/FileWriteFaults.h"
#ifdef RAVO_RENDER_EXE
#include "tools/render/OfflineRenderer.h"
#endif

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using ravo::test::CapturedStandardError;
using ravo::test::namesIn;
using ravo::test::ScopedDataHome;
using ravo::test::ScopedSmallFileSystem;
using vortel::CheckedFileWriter;
using Fault = CheckedFileWriter::Fault;

// The settings saves below write more than a page, so that a full disk with one page left
// cuts them short rather than refusing them at the first byte; a preset is smaller.
constexpr int paddingKeys = 200;
constexpr size_t pageBytes = 4096;

// One way the product saves a file: `save` writes the file with contents that differ by
// `variant`, and returns what the person is told (empty when the save went through);
// `inPlaceSays` is what it tells when the new file took its place but its folder could not
// be flushed.
struct SavePath
{
    const char* name;
    const char* inPlaceSays;
    bool largerThanAPage;
    std::function<juce::File()> file;
    std::function<juce::String(int variant)> save;
};

juce::String stderrOf(const std::function<void()>& action)
{
    CapturedStandardError captured;
    action();
    return captured.text();
}

void padSettings(const std::function<void(const juce::String&, int)>& set, int variant)
{
    for (int i = 0; i < paddingKeys; ++i)
        set("SavedSetting" + juce::String(i), variant * 100000 + i);
}

std::vector<SavePath> savePaths()
{
    return {
        {"MakerWideSettings", "the settings were saved, but a power loss could still undo the save", true,
         [] { return vortel::GlobalSettings().getGlobalSettingsFile(); },
         [](int variant)
         {
             vortel::GlobalSettings store;
             store.loadGlobal();
             padSettings([&](const juce::String& key, int value) { store.setGlobalInt(key, value); },
                         variant);
             store.setGlobalInt("QN-LHMouse", variant % 2);
             return stderrOf([&] { store.saveGlobal(); });
         }},
        {"ProductSettings", "the settings were saved, but a power loss could still undo the save", true,
         [] { return vortel::GlobalSettings().getProductSettingsFile(); },
         [](int variant)
         {
             vortel::GlobalSettings store;
             store.loadProduct();
             padSettings([&](const juce::String& key, int value) { store.setProductInt(key, value); },
                         variant);
             bool saved = false;
             auto said = stderrOf([&] { saved = store.saveProduct(); });
             return saved == said.isEmpty()
                        ? said
                        : "saveProduct returned " + juce::String(saved ? "true" : "false");
         }},
        {"Preset", "The preset was saved to", false,
         [] { return vortel::GlobalSettings().getPresetsFolder().getChildFile("Lead.qnp"); },
         [](int variant)
         {
             RavoProcessor processor;
             processor.getRavoParameters().volume->setValueNotifyingHost(0.1f * static_cast<float>(variant));
             return processor.savePreset(vortel::GlobalSettings().getPresetsFolder().getChildFile("Lead.qnp"))
                 .message;
         }},
        {"NotificationsCache", "the notifications were cached, but a power loss could still undo that", true,
         [] { return vortel::GlobalSettings().getNotificationsCacheFile(); },
         [](int variant)
         {
             const auto reply = "<?xml version=\"1.0\"?>\n<QN_NEWS latest=\"1.0." + juce::String(variant) +
                                "\" id=\"news\" notes=\"" + juce::String::repeatedString("n", 5000) +
                                "\">\n</QN_NEWS>\n";
             vortel::PluginNotifications notifications("ravo");
             return stderrOf([&]
                             { notifications.acceptReply(reply.toRawUTF8(), reply.getNumBytesAsUTF8()); });
         }},
#ifdef RAVO_RENDER_EXE
        {"RenderOutput", "the new file took its place, but a crash could still undo that", true,
         [] { return vortel::GlobalSettings().getBaseFolder().getChildFile("take.wav"); },
         [](int variant)
         {
             juce::AudioBuffer<float> audio(2, 1000);
             for (int channel = 0; channel < 2; ++channel)
                 for (int i = 0; i < audio.getNumSamples(); ++i)
                     audio.setSample(channel, i, 0.001f * static_cast<float>((i * variant) % 700));
             return ravo::render::OfflineRenderer::writeWav(
                 audio, 48000.0, vortel::GlobalSettings().getBaseFolder().getChildFile("take.wav"));
         }},
#endif
    };
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// Saves once, makes the second save fail, and checks what the failure left and said; then
// the same save goes through once the disk takes bytes again.
void expectFailedSaveKeepsTheOldFile(const SavePath& path, size_t leastBytes,
                                     const std::function<bool()>& breakTheDisk,
                                     const std::function<void()>& mendTheDisk, const char* reason)
{
    ASSERT_EQ(path.save(1), "") << "the first save";
    const auto file = path.file();
    const auto oldBytes = bytesOf(file);
    ASSERT_GT(oldBytes.getSize(), leastBytes) << "too small for the fault to reach";
    const auto namesBefore = namesIn(file.getParentDirectory());

    ASSERT_TRUE(breakTheDisk()) << "the disk could not be made to fail";
    const auto told = path.save(2);
    mendTheDisk();

    EXPECT_TRUE(told.contains(file.getFullPathName())) << told;
    EXPECT_TRUE(told.contains(reason)) << told;
    EXPECT_EQ(bytesOf(file), oldBytes);
    EXPECT_EQ(namesIn(file.getParentDirectory()), namesBefore) << "nothing is left beside it";

    ASSERT_EQ(path.save(2), "") << "the save once the disk takes bytes";
    EXPECT_NE(bytesOf(file), oldBytes);
}

struct FaultCase
{
    const char* name;
    Fault fault;
    juce::int64 afterBytes;
    const char* reason;
};

const FaultCase faultCases[] = {
    {"ShortWrite", Fault::shortWrite, 100, "No space left on device"},
    {"NoSpace", Fault::noSpace, 0, "No space left on device"},
    {"IoError", Fault::ioError, 1000, "Input/output error"},
    {"SyncError", Fault::syncError, 0, "Input/output error"},
};

class SaveFailures : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P(SaveFailures, KeepTheOldFileAndTellThePerson)
{
    const auto paths = savePaths();
    const auto& path = paths[static_cast<size_t>(std::get<0>(GetParam()))];
    const auto& fault = faultCases[std::get<1>(GetParam())];
    ravo::test::ScopedDataFolder data;
    expectFailedSaveKeepsTheOldFile(
        path, static_cast<size_t>(fault.afterBytes),
        [&]
        {
            CheckedFileWriter::forTestsFailAfter(fault.afterBytes, fault.fault);
            return true;
        },
        [] { CheckedFileWriter::forTestsFailAfter(-1); }, fault.reason);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, SaveFailures,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(savePaths().size())),
                                            ::testing::Range(0, static_cast<int>(std::size(faultCases)))),
                         [](const auto& info)
                         {
                             return std::string(
                                        savePaths()[static_cast<size_t>(std::get<0>(info.param))].name) +
                                    "_" + faultCases[std::get<1>(info.param)].name;
                         });

// A folder that could not be flushed after the rename: the new file is in place, and the
// person is told so, not that the old file stayed.
TEST(SaveFailuresAfterTheRename, KeepTheNewFileAndSaySo)
{
    for (const auto& path : savePaths())
    {
        SCOPED_TRACE(path.name);
        ravo::test::ScopedDataFolder data;
        ASSERT_EQ(path.save(1), "") << "the first save";
        const auto file = path.file();
        const auto oldBytes = bytesOf(file);
        const auto namesBefore = namesIn(file.getParentDirectory());

        CheckedFileWriter::forTestsFailAfter(0, Fault::folderSyncError);
        const auto told = path.save(2);
        CheckedFileWriter::forTestsFailAfter(-1);

        EXPECT_TRUE(told.contains(path.inPlaceSays)) << told;
        EXPECT_TRUE(told.contains(file.getFullPathName())) << told;
        EXPECT_TRUE(told.contains("could not be flushed to the disk: Input/output error")) << told;
        const auto inPlace = bytesOf(file);
        EXPECT_NE(inPlace, oldBytes);
        EXPECT_EQ(namesIn(file.getParentDirectory()), namesBefore) << "nothing is left beside it";
        ASSERT_EQ(path.save(2), "") << "the same save on a sound disk";
        EXPECT_EQ(bytesOf(file), inPlace) << "the file in place is the one the save wrote";
    }
}

// The same on a real file system that fills up: a small tmpfs holding the maker folder,
// filled to its last page (the save is cut short) or to its last byte (the save fails at
// its first). Mounting one needs root; elsewhere the test is skipped, saying why.
TEST(SaveFailuresOnAFullDisk, EveryPathKeepsItsOldFile)
{
    for (const auto& path : savePaths())
    {
        for (const size_t left : {pageBytes, size_t{0}})
        {
            // A file that fits in the page left is not cut short by it.
            if (left > 0 && !path.largerThanAPage)
                continue;
            SCOPED_TRACE(std::string(path.name) + (left > 0 ? " with a page left" : " with nothing left"));
            ScopedSmallFileSystem disk(
                juce::File(ravo::test::testHome()).getChildFile("tmpfs-" + juce::Uuid().toDashedString()),
                64);
            if (!disk.mounted)
                GTEST_SKIP() << "no small file system to fill: " << disk.why;
            const ScopedDataHome home(disk.folder);
            const auto filler = disk.folder.getChildFile("filler");

            expectFailedSaveKeepsTheOldFile(
                path, left, [&] { return disk.fillLeaving(left); }, [&] { filler.deleteFile(); },
                "No space left on device");
        }
    }
}
} // namespace
