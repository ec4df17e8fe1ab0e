// The editor's pictures over its lifetime: decoded when the first editor opens, every one
// of them shown, let go when the last editor closes, and the same panel drawn when a new
// editor opens; and a long session of editors, pictures, presets and pages that does not
// keep growing.
#include "core/SharedData.h"
#include "gui/AssetManifest.h"
#include "support/EditorTestSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
using ravo::test::dispatchMessagesUntil;
using ravo::test::dispatchPendingMessages;

juce::Image drawWhole(RavoEditor& editor)
{
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
}

// The largest difference of any channel of any pixel between two pictures of one size.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = std::max({largest, std::abs(p.getRed() - q.getRed()),
                                std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue())});
        }
    return largest;
}

TEST(EditorPictures, TheFirstEditorDecodesEveryPictureAndTheLastOneLetsThemGo)
{
    RavoProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    const auto store = processor.getSharedData();
    ASSERT_FALSE(store->hasDecodedImages()) << "a processor without an editor decodes nothing";
    store->setPictureReleaseDelay(0);

    std::unique_ptr<RavoEditor> editor(dynamic_cast<RavoEditor*>(processor.createEditorIfNeeded()));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(store->hasDecodedImages());
    const auto first = drawWhole(*editor);

    // Every picture of the table, at the size the panel is laid out for.
    const auto images = store->getImages();
    for (std::size_t i = 0; i < vortel::numGuiImages; ++i)
    {
        const auto& image = images->images[i];
        const auto& expected = vortel::assetManifest[i]; // the store's pictures come first
        ASSERT_EQ(expected.name, vortel::guiImageFile(i));
        ASSERT_TRUE(image.isValid()) << vortel::guiImageFile(i);
        EXPECT_EQ(image.getWidth(), expected.width) << vortel::guiImageFile(i);
        EXPECT_EQ(image.getHeight(), expected.height) << vortel::guiImageFile(i);
    }

    editor.reset();
    EXPECT_FALSE(store->hasDecodedImages()) << "the last editor to close lets the pictures go";

    editor.reset(dynamic_cast<RavoEditor*>(processor.createEditorIfNeeded()));
    ASSERT_NE(editor, nullptr);
    const auto again = drawWhole(*editor);
    ASSERT_EQ(again.getBounds(), first.getBounds());
    EXPECT_EQ(largestDifference(first, again), 0) << "a new editor draws the same panel";
    editor.reset();
    store->setPictureReleaseDelay(SharedData::defaultPictureReleaseDelayMs);
}

TEST(EditorPictures, AnEditorOpenedSoonAfterTheLastClosedFindsThePicturesStillDecoded)
{
    RavoProcessor processor;
    const auto store = processor.getSharedData();
    store->setPictureReleaseDelay(300);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    const auto shown = store->getImages();
    editor.reset();
    EXPECT_TRUE(store->hasDecodedImages()) << "kept for the release delay";

    editor.reset(processor.createEditorIfNeeded());
    EXPECT_EQ(store->getImages(), shown) << "reopened within the delay: nothing decoded again";
    editor.reset();

    // Released once the delay has passed with no editor open.
    EXPECT_TRUE(
        dispatchMessagesUntil([&store] { return !store->hasDecodedImages(); }, ravo::test::hungTestLimitMs));
    store->setPictureReleaseDelay(SharedData::defaultPictureReleaseDelayMs);
}

TEST(EditorPictures, PicturesStayWhileAnyEditorIsOpenAndKeepTheirBrightness)
{
    RavoProcessor one, two;
    const auto store = one.getSharedData();
    ASSERT_EQ(store, two.getSharedData());
    store->setPictureReleaseDelay(0);

    std::unique_ptr<juce::AudioProcessorEditor> first(one.createEditorIfNeeded());
    std::unique_ptr<juce::AudioProcessorEditor> second(two.createEditorIfNeeded());
    store->setBrightnessContrast(0.25f, -0.125f);
    EXPECT_EQ(store->getImages()->brightness, 0.25f) << "held pictures are remade at once";

    first.reset();
    EXPECT_TRUE(store->hasDecodedImages()) << "the second editor still shows them";
    second.reset();
    EXPECT_FALSE(store->hasDecodedImages());

    // The next decode applies the settings kept meanwhile.
    std::unique_ptr<juce::AudioProcessorEditor> third(one.createEditorIfNeeded());
    const auto images = store->getImages();
    EXPECT_EQ(images->brightness, 0.25f);
    EXPECT_EQ(images->contrast, -0.125f);
    third.reset();
    store->setBrightnessContrast(0.0f, 0.0f);
    store->setPictureReleaseDelay(SharedData::defaultPictureReleaseDelayMs);
}

// The resident size of this process in megabytes.
double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// A session as a user has it: the editor opened and closed 100 times, the brightness and
// contrast changed 50 times, 100 presets loaded and the page switched 100 times. What the
// process holds at the end stays within 20 MB of what it held after the first round, by
// which time the framework's own caches (fonts, glyphs, the display connection) are made.
// Every round decodes and frees some 80 MB of pictures, and every other round remakes them
// all once more: pages that the allocator kept after each free, rather than anything
// leaked, once made this session end some 40 MB higher, and more in a longer one.
TEST(EditorSoak, ALongSessionEndsWhereItsFirstRoundStood)
{
    // A sanitizer checks how the session uses memory, not how much it keeps, and slows it
    // down many times: a few rounds take every path.
    const int rounds = underSanitizer() ? 6 : 100;
    constexpr double allowedGrowthMb = 20.0;

    juce::Array<juce::File> presets;
    juce::File(RAVO_SOURCE_DIR "/resources/presets")
        .findChildFiles(presets, juce::File::findFiles, true, "*.qnp");
    ASSERT_GT(presets.size(), 10);
    presets.sort();

    RavoProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    // Every close lets the pictures go and every open decodes them again: the path that
    // moves the most memory.
    processor.getSharedData()->setPictureReleaseDelay(0);
    double afterFirstRound = 0.0;

    for (int round = 0; round < rounds; ++round)
    {
        std::unique_ptr<RavoEditor> editor(dynamic_cast<RavoEditor*>(processor.createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
        auto& window = editor->getPluginWindow();

        processor.loadPreset(presets[round % presets.size()]);
        processor.setPanelPage(round % 3);
        window.updatePageVisibility();

        if (round % 2 == 0)
        {
            // Brightness and contrast through the window, as the settings menu does it.
            const float step = 0.1f * static_cast<float>((round / 2) % 5) - 0.2f;
            processor.setBrightness(step);
            processor.setContrast(-step);
            window.applyBrightnessContrast();
            ASSERT_TRUE(dispatchMessagesUntil([&window] { return !window.getLoadingOverlay().isVisible(); },
                                              ravo::test::hungTestLimitMs))
                << "round " << round;
        }

        const auto picture = drawWhole(*editor);
        ASSERT_TRUE(picture.isValid());
        dispatchPendingMessages();
        editor.reset();
        dispatchPendingMessages();

        if (round == 0)
            afterFirstRound = residentMegabytes();
    }

    processor.setBrightness(0.0f);
    processor.setContrast(0.0f);
    processor.getSharedData()->setBrightnessContrast(0.0f, 0.0f);

    const double atEnd = residentMegabytes();
    RecordProperty("after_first_round_mb", std::to_string(afterFirstRound));
    RecordProperty("at_end_mb", std::to_string(atEnd));
    if (underSanitizer())
        GTEST_SKIP() << "a sanitizer keeps freed memory aside: the session ran, its size is not read";
    EXPECT_LE(atEnd - afterFirstRound, allowedGrowthMb)
        << "after the first round " << afterFirstRound << " MB, at the end " << atEnd << " MB";
}
} // namespace
