// The shared image store: the brightness and contrast law, one store per process shared
// by the processors, the stored settings applied while a processor is built, and the
// completion of a regeneration delivered on the message thread, only to a requester that
// still exists.
#include "core/SharedData.h"
#include "core/MappedImageType.h"
#include "core/PackedPictures.h"
#include "core/RavoProcessor.h"
#include "plugin/SharedDataTestSupport.h"
#include "plugin/StateTestSupport.h"
#include "support/MessagePump.h"
#include "support/StoredPixels.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace
{
using ravo::test::dispatchMessagesUntil;
using ravo::test::dispatchPendingMessages;
using ravo::test::sameStoredPixels;
using ravo::test::ScopedDataFolder;
using ravo::test::SyntheticImages;

struct PixelLawCase
{
    const char* name;
    float brightness, contrast;
    int in, out;

    // Gives each instance a readable name: PrintToStringParamName below uses this printer, so
    // failures read "Cases/PixelLaw/BrighterMidGrey" rather than a dump of the struct's bytes.
    friend void PrintTo(const PixelLawCase& c, std::ostream* out) { *out << c.name; }
};

class PixelLaw : public ::testing::TestWithParam<PixelLawCase>
{
};

TEST_P(PixelLaw, EachChannelMovesByBrightnessAndStretchesAroundMidGreyByContrast)
{
    const auto& c = GetParam();
    // The table's levels all lie in 0..255, so the narrowing cast keeps them exact.
    const auto v = static_cast<juce::uint8>(c.in);

    // Opaque pixels read back exactly; the channels are adjusted one by one.
    juce::Image image(juce::Image::ARGB, 3, 1, true);
    image.setPixelAt(0, 0, juce::Colour(v, v, v));
    // Green and blue differ from red here, so a law that mixed the channels would move this red
    // away from the grey pixel's red.
    image.setPixelAt(1, 0, juce::Colour(v, juce::uint8{128}, juce::uint8{0}));
    // The RGB image covers a format with no alpha channel at all.
    juce::Image rgb(juce::Image::RGB, 1, 1, true);
    rgb.setPixelAt(0, 0, juce::Colour(v, v, v));

    const auto adjusted = SharedData::adjustImageBrightnessContrast(image, c.brightness, c.contrast);
    const auto adjustedRgb = SharedData::adjustImageBrightnessContrast(rgb, c.brightness, c.contrast);

    const auto grey = adjusted.getPixelAt(0, 0);
    EXPECT_EQ(grey.getRed(), c.out);
    EXPECT_EQ(grey.getGreen(), c.out);
    EXPECT_EQ(grey.getBlue(), c.out);
    EXPECT_EQ(grey.getAlpha(), 255);
    EXPECT_EQ(adjusted.getPixelAt(1, 0).getRed(), c.out);
    EXPECT_EQ(adjustedRgb.getPixelAt(0, 0).getRed(), c.out);
    // Pixel 2 was never set; the image was made cleared, so it starts fully transparent.
    EXPECT_EQ(adjusted.getPixelAt(2, 0).getAlpha(), 0) << "a transparent pixel stays transparent";

    // The original is left alone: the adjustment works on a copy.
    EXPECT_EQ(image.getPixelAt(0, 0).getRed(), c.in);
}

// The saturating rows check clipping at both ends: 250 + 64 stops at 255 and 50 - 64 stops at 0.
INSTANTIATE_TEST_SUITE_P(Cases, PixelLaw,
                         ::testing::Values(PixelLawCase{"BrighterMidGrey", 0.5f, 0.0f, 128, 192},
                                           PixelLawCase{"MoreContrastLight", 0.0f, 0.5f, 200, 234},
                                           PixelLawCase{"MoreContrastDarkToBlack", 0.0f, 0.5f, 20, 0},
                                           PixelLawCase{"Unchanged", 0.0f, 0.0f, 77, 77},
                                           PixelLawCase{"BrighterToWhite", 0.5f, 0.0f, 250, 255},
                                           PixelLawCase{"DarkerToBlack", -0.5f, 0.0f, 50, 0},
                                           PixelLawCase{"DarkerLessContrast", -0.5f, -0.5f, 200, 112},
                                           PixelLawCase{"BrighterMoreContrast", 0.25f, 0.5f, 128, 160}),
                         ::testing::PrintToStringParamName());

TEST(SharedData, PicturesUnpackToTheFrameworkReadersPixelsOfTheCommittedFiles)
{
    // Both ways the store unpacks: a whole set into one block, and one picture alone.
    const auto source = SharedData::embeddedSetSource();
    // Every picture the store knows is checked, not just a sample of them.
    for (std::size_t i = 0; i < vortel::numGuiImages; ++i)
    {
        const auto name = vortel::guiImageFile(i);
        // The expected pixels come from the framework's own file reader applied to the picture
        // file in the source tree.
        const auto expected =
            juce::ImageFileFormat::loadFrom(juce::File(RAVO_SOURCE_DIR "/resources/gui").getChildFile(name));
        ASSERT_TRUE(expected.isValid()) << name;
        const auto inBlock = source(i);
        EXPECT_TRUE(sameStoredPixels(inBlock, expected)) << name;
        EXPECT_TRUE(sameStoredPixels(SharedData::decodeEmbeddedImage(i), expected)) << name;
        // The unpacked image records, as a property, whether its source file had alpha, since the
        // stored format alone does not tell.
        EXPECT_EQ(static_cast<bool>(inBlock.getProperties()->getWithDefault("originalImageHadAlpha", false)),
                  expected.hasAlphaChannel())
            << name;
    }
}

TEST(SharedData, ASetMadeWithBrightnessHasTheAdjustedCopysPixels)
{
    // The store adjusts freshly unpacked pictures where they lie; the law is the one the
    // copying adjustment applies. Pictures with partly transparent, opaque and clear pixels.
    SharedData store;
    store.setPictureReleaseDelay(0);
    // Set before the first getImages, so the adjustment is applied during the first unpack rather
    // than by a later regeneration.
    store.setBrightnessContrast(0.3f, -0.2f);
    const auto set = store.getImages();
    for (const auto which :
         {vortel::GuiImage::background, vortel::GuiImage::bender, vortel::GuiImage::screws})
    {
        const auto index = static_cast<std::size_t>(which);
        const auto expected =
            SharedData::adjustImageBrightnessContrast(SharedData::decodeEmbeddedImage(index), 0.3f, -0.2f);
        // The expected image goes through the copying adjustment on a separately decoded picture,
        // so both paths must agree pixel for pixel.
        EXPECT_TRUE(sameStoredPixels((*set)[which], expected)) << vortel::guiImageFile(index);
    }
}

TEST(SharedData, AMalformedPackGivesNoPicture)
{
    const auto good = vortel::findEmbeddedPicture("bender.png");
    ASSERT_TRUE(good.isValid());
    EXPECT_FALSE(vortel::findEmbeddedPicture("missing.png").isValid());

    // A block cut short, or bytes changed inside it, never unpack into the image.
    for (const auto cut : {std::size_t{1}, good.blockBytes / 2})
    {
        auto shortened = good;
        shortened.blockBytes -= cut;
        EXPECT_FALSE(vortel::unpackPicture(shortened, vortel::MappedImageType()).isValid()) << cut;
    }
    std::vector<char> damaged(good.block, good.block + good.blockBytes);
    // Two bytes in the middle are overwritten, so the damage lands inside the packed data and not
    // in its size.
    damaged[damaged.size() / 2] = static_cast<char>(0xff);
    damaged[damaged.size() / 2 + 1] = static_cast<char>(0xff);
    auto withDamage = good;
    withDamage.block = damaged.data();
    const auto damagedImage = vortel::unpackPicture(withDamage, vortel::MappedImageType());
    if (damagedImage.isValid()) // the changed bytes may have been literals: then only pixels differ
        EXPECT_FALSE(sameStoredPixels(damagedImage, vortel::unpackPicture(good, vortel::MappedImageType())));

    // An image of another size or format is not written.
    juce::Image wrongSize(juce::Image::ARGB, good.width, good.height - 1, true);
    // The right format at one row short.
    EXPECT_FALSE(vortel::unpackPictureInto(good, wrongSize));
    juce::Image wrongFormat(juce::Image::RGB, good.width, good.height, true);
    // The right size in a format without alpha.
    EXPECT_FALSE(vortel::unpackPictureInto(good, wrongFormat));

    // A pack with another tag, version or an entry pointing past its end is refused.
    std::vector<unsigned char> pack(12 + 60, 0);
    // A pack built by hand: a tag, a version byte at offset 4, a value at offset 8, one entry
    // named "a.png" and that entry's numbers at offset 44. As built, the entry reaches past the 72
    // bytes.
    std::memcpy(pack.data(), "RVPP", 4);
    pack[4] = 1;
    pack[8] = 1;
    std::memcpy(pack.data() + 12, "a.png", 5);
    const unsigned char numbers[] = {2, 0, 0, 0, 1, 0, 0,  0, 4, 0, 0, 0, 8, 0,
                                     0, 0, 8, 0, 0, 0, 72, 0, 0, 0, 9, 0, 0, 0};
    std::memcpy(pack.data() + 44, numbers, sizeof numbers);
    EXPECT_FALSE(vortel::findPackedPicture(pack.data(), pack.size(), "a.png").isValid()) << "past the end";
    // Nine more bytes make the same entry fit, so the refusals that follow come only from the
    // single field each one changes.
    pack.resize(pack.size() + 9);
    EXPECT_TRUE(vortel::findPackedPicture(pack.data(), pack.size(), "a.png").isValid());
    pack[4] = 2;
    EXPECT_FALSE(vortel::findPackedPicture(pack.data(), pack.size(), "a.png").isValid()) << "version";
    // The version is restored before the tag is spoiled, so each refusal has exactly one cause.
    pack[4] = 1;
    pack[0] = 'X';
    EXPECT_FALSE(vortel::findPackedPicture(pack.data(), pack.size(), "a.png").isValid()) << "tag";
}

TEST(SharedData, AdjustmentKeepsAlphaAndWorksOnTheUnpremultipliedColour)
{
    juce::Image image(juce::Image::ARGB, 1, 1, true);
    // Alpha 0x80 is half transparent, so the stored colour is premultiplied and roughly half of
    // 128.
    image.setPixelAt(0, 0,
                     juce::Colour(juce::uint8{128}, juce::uint8{128}, juce::uint8{128}, juce::uint8{0x80}));

    // Brightness 0.5 on 128 is the BrighterMidGrey case, so 192 is expected once the colour is
    // unpremultiplied.
    const auto pixel = SharedData::adjustImageBrightnessContrast(image, 0.5f, 0.0f).getPixelAt(0, 0);
    EXPECT_EQ(pixel.getAlpha(), 0x80);
    // 192 as colour, give or take the rounding of a half-transparent pixel's premultiplied
    // storage on the way in and out (a plain shift of the stored value would give 128).
    EXPECT_NEAR(pixel.getRed(), 192, 4);
    EXPECT_NEAR(pixel.getBlue(), 192, 4);
}

TEST(SharedData, ProcessorsShareOneStoreThatGoesWithTheLastOfThem)
{
    ScopedDataFolder data;
    // A weak pointer watches the store without keeping it alive, so expiry shows exactly when the
    // last processor let go.
    std::weak_ptr<SharedData> firstStore;
    {
        auto first = std::make_unique<RavoProcessor>();
        auto second = std::make_unique<RavoProcessor>();
        ASSERT_NE(first->getSharedData(), nullptr);
        EXPECT_EQ(first->getSharedData(), second->getSharedData());
        firstStore = first->getSharedData();

        first.reset();
        EXPECT_FALSE(firstStore.expired()) << "the second processor still holds the store";
        second.reset();
        EXPECT_TRUE(firstStore.expired()) << "the store goes with the last processor";
    }

    // Once every processor is gone, a new one gets a fresh store at brightness 0, not the old
    // store's settings.
    RavoProcessor next;
    ASSERT_NE(next.getSharedData(), nullptr);
    EXPECT_EQ(next.getSharedData()->getImages()->brightness, 0.0f);
    // The processor holds the same store that the process-wide accessor hands out.
    EXPECT_EQ(getSharedDataInstance(), next.getSharedData());
}

TEST(SharedData, ProcessorWithoutAnEditorDecodesNoPicture)
{
    ScopedDataFolder data;
    RavoProcessor processor;
    // A full prepare, one block with a note in it, and a release: audio work alone must never ask
    // for the pictures.
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    processor.processBlock(buffer, midi);
    processor.releaseResources();

    EXPECT_FALSE(processor.getSharedData()->hasDecodedImages());
}

TEST(SharedData, StoredBrightnessIsAppliedWhenThePicturesAreFirstDecoded)
{
    ScopedDataFolder data;
    data.productFile().getParentDirectory().createDirectory();
    // A brightness of 0.8 lies above the 0.5 that is read back below, so the stored value is held
    // to the limit.
    ASSERT_TRUE(
        data.productFile().replaceWithText(R"(<RAVO_GLOBAL_SETTINGS Brightness="0.8" Contrast="-0.25"/>)"));

    RavoProcessor processor;
    const auto store = processor.getSharedData();
    // Building the processor only records the settings; the pictures stay undecoded until
    // something reads them.
    EXPECT_FALSE(store->hasDecodedImages()) << "the settings wait for the first decode";
    EXPECT_EQ(store->getBrightness(), 0.5f);
    const auto images = store->getImages();
    EXPECT_EQ(images->brightness, 0.5f) << "held to the limit, then applied";
    EXPECT_EQ(images->contrast, -0.25f);

    // A build that carries the artwork shows the law on a real picture too.
    const auto original = SharedData::decodeEmbeddedImage(0);
    // In a build without the artwork the decode gives no valid image, and only the checks on the
    // settings run.
    if (original.isValid())
    {
        const auto& background = (*images)[vortel::GuiImage::background];
        ASSERT_EQ(background.getBounds(), original.getBounds());
        // A single pixel, a third of the way across and halfway down, is enough: the law works
        // pixel by pixel, so adjusting a 1x1 copy of it gives the expected value.
        const juce::Point<int> spot(original.getWidth() / 3, original.getHeight() / 2);
        const auto expected = SharedData::adjustImageBrightnessContrast(
            original.getClippedImage({spot.x, spot.y, 1, 1}).createCopy(), 0.5f, -0.25f);
        EXPECT_EQ(background.getPixelAt(spot.x, spot.y), expected.getPixelAt(0, 0));
    }

    EXPECT_EQ(processor.getLookAndFeel().findColour(juce::ComboBox::textColourId), juce::Colour(0xffffac5cu));
}

TEST(SharedData, FirstDecodeFillsEverySlotAndLastLeaseReleasesKeepingTheSettings)
{
    // Each picture is as wide as its index plus one, so a picture in the wrong slot shows.
    std::atomic<int> made{0};
    // The source counts its calls and makes picture i i+1 pixels wide, so the test can count
    // decodes and spot a picture in the wrong slot.
    SharedData store(
        [&made](std::size_t index)
        {
            ++made;
            return juce::Image(juce::Image::ARGB, static_cast<int>(index) + 1, 2, true);
        });
    EXPECT_FALSE(store.hasDecodedImages());
    EXPECT_EQ(made.load(), 0) << "a new store decodes nothing";

    store.setBrightnessContrast(0.25f, 0.0f);
    EXPECT_EQ(made.load(), 0) << "settings alone decode nothing";

    // Two leases and a read share a single decode: the count below is one picture per slot, not
    // two or three.
    auto first = store.leasePictures();
    auto second = store.leasePictures();
    const auto set = store.getImages();
    EXPECT_EQ(made.load(), static_cast<int>(vortel::numGuiImages));
    EXPECT_EQ(set->brightness, 0.25f);
    for (std::size_t i = 0; i < vortel::numGuiImages; ++i)
        ASSERT_EQ(set->images[i].getWidth(), static_cast<int>(i) + 1) << i;
    EXPECT_EQ(store.getImages(), set) << "decoded once";

    // The second lease still holds the pictures, so releasing the first keeps them decoded.
    first.reset();
    EXPECT_TRUE(store.hasDecodedImages());
    second.reset();
    EXPECT_FALSE(store.hasDecodedImages());
    // A reader's shared set keeps its images after the store lets go of them.
    EXPECT_EQ(set->images[0].getWidth(), 1) << "a reader's set stays whole after the release";

    // A read after the release decodes the whole set again, and the settings held by the store are
    // applied once more.
    const auto again = store.getImages();
    EXPECT_EQ(made.load(), 2 * static_cast<int>(vortel::numGuiImages));
    EXPECT_EQ(again->brightness, 0.25f);
}

TEST(SharedData, RegenerationCompletesOnTheMessageThreadWithTheNewPictures)
{
    // Grey 128 is mid grey, so brightness 0.5 gives 192 as in the law table.
    SyntheticImages pictures(8, 128);
    SharedData store(pictures.source());
    store.setBrightnessContrast(0.5f, 0.0f);
    ASSERT_EQ(store.getImage(vortel::GuiImage::background).getPixelAt(0, 0).getRed(), 192);

    // Back to zero restores the unadjusted pictures and still tells the requester.
    juce::Component editor;
    auto seen = std::make_shared<std::atomic<int>>(-1);
    auto onMessageThread = std::make_shared<std::atomic<bool>>(false);
    // The overload that takes a component remakes the pictures on the store's own thread and posts
    // the callback for that component.
    store.setBrightnessContrast(
        0.0f, 0.0f, editor,
        [seen, onMessageThread, &store]
        {
            *onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            *seen = store.getImage(vortel::GuiImage::logoEmbossed).getPixelAt(0, 0).getRed();
        });

    // Waiting for the image thread alone does not run the callback, because the callback is posted
    // to the message thread rather than called on the image thread.
    ASSERT_TRUE(store.waitForThreadToExit(ravo::test::hungTestLimitMs));
    EXPECT_EQ(seen->load(), -1) << "nothing of the requester runs on the image thread";
    ASSERT_TRUE(dispatchMessagesUntil([&] { return seen->load() >= 0; }));
    EXPECT_TRUE(onMessageThread->load());
    // 128 is the grey as made by the source, which shows the zero settings put back the unadjusted
    // pictures.
    EXPECT_EQ(seen->load(), 128);
    EXPECT_EQ(store.getImages()->brightness, 0.0f);
}

TEST(SharedData, CompletionForAClosedEditorIsDropped)
{
    SyntheticImages pictures;
    SharedData store(pictures.source());
    auto calls = std::make_shared<std::atomic<int>>(0);

    auto editor = std::make_unique<juce::Component>();
    // Holding the image thread at its next picture keeps the run going while the editor is
    // destroyed.
    pictures.holdImageThread();
    store.setBrightnessContrast(0.25f, 0.0f, *editor, [calls] { ++*calls; });
    ASSERT_TRUE(pictures.waitUntilImageThreadIsHeld());

    editor.reset(); // the window closes while the pictures are being made
    pictures.release();
    ASSERT_TRUE(store.waitForThreadToExit(ravo::test::hungTestLimitMs));
    // The completion message is handled here; because its editor is gone, the callback is not
    // called.
    dispatchPendingMessages();

    EXPECT_EQ(calls->load(), 0);
    EXPECT_EQ(store.getImages()->brightness, 0.25f) << "the pictures are published all the same";
}
} // namespace
