// The embedded pictures, icons and typefaces against gui/AssetManifest.h: every file is
// embedded and found by its original name (the image store's pictures packed, with the
// committed file's very pixels), has the listed size and frame layout, parses
// (SVG) or loads and covers the listed characters (typefaces); the art agrees with what
// the code draws around it (knob pointers on the scale's arc, fader caps on the scale
// lines, selector levers beside their labels); and the generator reproduces the
// committed files.

#include "base/EmbeddedResources.h"
#include "core/SharedData.h"
#include "gui/AssetManifest.h"
#include "support/ProcessOutput.h"
#include "support/StoredPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

namespace
{
using ravo::test::sameStoredPixels;
using vortel::AssetInfo;
using vortel::AssetKind;

juce::String nameOf(const AssetInfo& asset)
{
    return juce::String(asset.name.data(), asset.name.size());
}

juce::MemoryBlock embedded(const AssetInfo& asset)
{
    const auto resource = ravo::findEmbeddedResource(nameOf(asset).toRawUTF8());
    if (!resource.exists())
        return {};
    return juce::MemoryBlock(resource.data, static_cast<size_t>(resource.size));
}

// The place of a picture of the image store in its order; none for other assets.
std::optional<size_t> storeIndexOf(const AssetInfo& asset)
{
    const auto index = static_cast<size_t>(&asset - vortel::assetManifest);
    if (index < vortel::sharedStoreImageCount)
        return index;
    return std::nullopt;
}

// A picture as the plug-in gets it: the image store's unpacked from the pack, the others
// read from their embedded PNG file.
juce::Image embeddedImage(const char* name)
{
    if (const auto* asset = vortel::findAsset(name); asset != nullptr)
        if (const auto index = storeIndexOf(*asset))
            return SharedData::decodeEmbeddedImage(*index);
    const auto resource = ravo::findEmbeddedResource(name);
    return resource.exists()
               ? juce::ImageFileFormat::loadFrom(resource.data, static_cast<size_t>(resource.size))
               : juce::Image();
}

juce::File resourceFolder()
{
    return juce::File(RAVO_SOURCE_DIR).getChildFile("resources");
}

juce::File committedFile(const AssetInfo& asset)
{
    return resourceFolder()
        .getChildFile(asset.kind == AssetKind::ttf ? "fonts" : "gui")
        .getChildFile(nameOf(asset));
}

TEST(Assets, ManifestNamesAreUniqueAndTheSharedStoreComesFirst)
{
    std::set<std::string_view> names;
    for (size_t i = 0; i < vortel::assetCount; ++i)
    {
        const auto& asset = vortel::assetManifest[i];
        EXPECT_TRUE(names.insert(asset.name).second) << asset.name;
        EXPECT_EQ(i < vortel::sharedStoreImageCount, asset.use == vortel::AssetUse::sharedStore)
            << asset.name;
        if (asset.frames > 1)
            EXPECT_EQ(asset.height % asset.frames, 0) << asset.name;
    }
    EXPECT_EQ(vortel::findAsset("4way_switch.png"), &vortel::assetManifest[33]);
    EXPECT_EQ(vortel::findAsset("missing.png"), nullptr);
}

TEST(Assets, EveryAssetIsEmbeddedUnderItsOriginalNameAndMatchesTheCommittedFile)
{
    for (const auto& asset : vortel::assetManifest)
    {
        juce::MemoryBlock committed;
        ASSERT_TRUE(committedFile(asset).loadFileAsData(committed)) << asset.name;
        if (storeIndexOf(asset))
        {
            // Packed: the very bytes that the framework's reader makes of the file.
            EXPECT_FALSE(ravo::findEmbeddedResource(nameOf(asset).toRawUTF8()).exists())
                << asset.name << " is embedded twice";
            const auto expected = juce::ImageFileFormat::loadFrom(committed.getData(), committed.getSize());
            EXPECT_TRUE(sameStoredPixels(embeddedImage(asset.name.data()), expected)) << asset.name;
            continue;
        }
        const auto bytes = embedded(asset);
        ASSERT_GT(bytes.getSize(), 0u) << asset.name;
        EXPECT_EQ(bytes, committed) << asset.name;
    }
}

TEST(Assets, NoStrayFilesBesideTheManifest)
{
    for (const auto* folder : {"gui", "fonts"})
        for (const auto& file :
             resourceFolder().getChildFile(folder).findChildFiles(juce::File::findFiles, false))
            EXPECT_NE(vortel::findAsset(file.getFileName().toStdString()), nullptr) << file.getFullPathName();
}

TEST(Assets, PicturesHaveTheirSizeAndFrameLayout)
{
    for (const auto& asset : vortel::assetManifest)
    {
        if (asset.kind != AssetKind::png)
            continue;
        const auto image = embeddedImage(asset.name.data());
        ASSERT_TRUE(image.isValid()) << asset.name;
        EXPECT_EQ(image.getWidth(), asset.width) << asset.name;
        EXPECT_EQ(image.getHeight(), asset.height) << asset.name;
        EXPECT_EQ(image.getHeight(), asset.frameHeight() * asset.frames) << asset.name;

        // Every frame of a filmstrip shows something, and neighbouring frames differ.
        if (asset.frames > 1)
        {
            const int fh = asset.frameHeight();
            for (int f : {0, asset.frames / 2, asset.frames - 1})
            {
                const auto frame = image.getClippedImage({0, f * fh, asset.width, fh});
                int opaque = 0;
                for (int y = 0; y < fh; y += 2)
                    for (int x = 0; x < asset.width; x += 2)
                        opaque += frame.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
                EXPECT_GT(opaque, 10) << asset.name << " frame " << f;
            }
            const auto first = image.getClippedImage({0, 0, asset.width, fh});
            const auto second = image.getClippedImage({0, fh, asset.width, fh});
            bool differs = false;
            for (int y = 0; y < fh && !differs; ++y)
                for (int x = 0; x < asset.width && !differs; ++x)
                    differs = first.getPixelAt(x, y) != second.getPixelAt(x, y);
            EXPECT_TRUE(differs) << asset.name;
        }
    }
    // The background covers the window: no transparent pixel.
    EXPECT_FALSE(embeddedImage("background.png").hasAlphaChannel());
}

TEST(Assets, VectorDocumentsParseWithTheirViewBox)
{
    for (const auto& asset : vortel::assetManifest)
    {
        if (asset.kind != AssetKind::svg)
            continue;
        const auto bytes = embedded(asset);
        const auto xml = juce::parseXML(bytes.toString());
        ASSERT_NE(xml, nullptr) << asset.name;
        EXPECT_TRUE(xml->hasTagName("svg")) << asset.name;
        const auto box = juce::StringArray::fromTokens(xml->getStringAttribute("viewBox"), " ", "");
        ASSERT_EQ(box.size(), 4) << asset.name;
        EXPECT_FLOAT_EQ(box[2].getFloatValue(), asset.viewBoxWidth) << asset.name;
        EXPECT_FLOAT_EQ(box[3].getFloatValue(), asset.viewBoxHeight) << asset.name;
        EXPECT_EQ(asset.width, static_cast<int>(std::ceil(asset.viewBoxWidth))) << asset.name;

        const auto drawable = juce::Drawable::createFromSVG(*xml);
        ASSERT_NE(drawable, nullptr) << asset.name;
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_GT(bounds.getWidth(), asset.viewBoxWidth * 0.5f) << asset.name;
        EXPECT_GT(bounds.getHeight(), asset.viewBoxHeight * 0.3f) << asset.name;
        EXPECT_LE(bounds.getRight(), asset.viewBoxWidth + 0.5f) << asset.name;
        EXPECT_LE(bounds.getBottom(), asset.viewBoxHeight + 0.5f) << asset.name;
        // Drawn in black, so that the code can recolour it.
        EXPECT_TRUE(drawable->replaceColour(juce::Colours::black, juce::Colours::red)) << asset.name;
    }
    // The corner resizer is exactly the rounded L the look-and-feel draws.
    const auto corner = juce::parseXML(embedded(*vortel::findAsset("corner.svg")).toString());
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getChildByName("path")->getStringAttribute("d"),
              "m386.54199 38.43001c-48.11 0-87.028 38.918-87.028 87.028v174.056h-174.056c-48.11 0-87.028 "
              "38.918-87.028 "
              "87.028s38.918 87.028 87.028 87.028h261.084c48.11 0 87.028-38.918 "
              "87.028-87.028v-261.084c0-48.137-38.891-"
              "87.028-87.028-87.028z");
    const auto logo = juce::parseXML(embedded(*vortel::findAsset("quenlor-logo.svg")).toString());
    EXPECT_EQ(logo->getStringAttribute("width"), "1500pt");
}

// The outline a face draws for one character, to compare with its missing-glyph box.
juce::Path outlineOf(juce::Typeface& face, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
    juce::Path path;
    if (!glyphs.isEmpty())
        face.getOutlineForGlyph(glyphs.getFirst(), path);
    return path;
}

TEST(Assets, TypefacesLoadAndCoverTheirCharacters)
{
    for (const auto* name : {"OpenSans-Regular.ttf", "OpenSans-Bold.ttf"})
    {
        const auto bytes = embedded(*vortel::findAsset(name));
        const auto face = juce::Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getSize());
        ASSERT_NE(face, nullptr) << name;
        EXPECT_TRUE(face->getName().startsWith("Open Sans")) << name;
        EXPECT_EQ(face->getStyle(), juce::String(name).contains("Bold") ? "Bold" : "Regular");

        // A character the subset leaves out draws the missing-glyph box.
        const auto missing = outlineOf(*face, 0x4e00).getBounds();
        std::vector<char32_t> samples;
        for (const auto& range : vortel::fontRanges)
            for (char32_t c : {range.first, static_cast<char32_t>(range.first + 1),
                               static_cast<char32_t>((range.first + range.last) / 2), range.last})
                samples.push_back(c);
        for (char32_t c : vortel::fontExtraCharacters)
            samples.push_back(c);
        for (char32_t c : samples)
        {
            if (c == 0x20 || c == 0xa0)
                continue; // spaces have no outline
            const auto outline = outlineOf(*face, static_cast<juce::juce_wchar>(c));
            EXPECT_FALSE(outline.isEmpty()) << name << " U+" << std::hex << static_cast<int>(c);
            EXPECT_NE(outline.getBounds(), missing) << name << " U+" << std::hex << static_cast<int>(c);
        }
        // And text lays out in it: "Ravo" is wider than "R".
        EXPECT_GT(face->getStringWidth("Ravo"), face->getStringWidth("R"));
    }
}

// The mean position of the pixels of one frame that pass a test, in frame pixels.
juce::Point<float> centroid(const juce::Image& strip, int frameHeight, int frame, juce::Rectangle<int> area,
                            const std::function<bool(juce::Colour)>& wanted)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (wanted(strip.getPixelAt(x, frame * frameHeight + y)))
            {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0)
        return {-1000.0f, -1000.0f};
    return {static_cast<float>(sx / n), static_cast<float>(sy / n)};
}

bool pointerWhite(juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 225 && c.getGreen() > 220 && c.getBlue() > 205;
}

TEST(Assets, KnobPointersSweepTheScaleArc)
{
    // The turning centre and the band of the skirt that carries the pointer line, in each
    // strip's pixels. The panel's scale marks run from -135 to +135 degrees.
    struct Knob
    {
        const char* name;
        float cx, cy, inner, outer;
    };
    const Knob knobs[] = {
        {"main_knob.png", 55, 55, 28, 34}, {"main_knob2.png", 47, 47, 24, 28},
        {"echo_knob.png", 59, 59, 30, 39}, {"overdrive_knob.png", 60, 58, 31, 38},
        {"tone_knob.png", 53, 51, 26, 32}, {"spring_knob.png", 45, 44, 23, 28},
    };
    for (const auto& knob : knobs)
    {
        const auto strip = embeddedImage(knob.name);
        ASSERT_TRUE(strip.isValid()) << knob.name;
        const int fh = strip.getHeight() / vortel::knobFrames;
        for (int frame : {0, 32, 64, 96, 128})
        {
            // The pointer line's pixels in the skirt band (the cap's sheen is not counted).
            const juce::Point<float> c(knob.cx, knob.cy);
            double sx = 0, sy = 0;
            int n = 0;
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < strip.getWidth(); ++x)
                {
                    const float d = c.getDistanceFrom({static_cast<float>(x), static_cast<float>(y)});
                    if (d >= knob.inner && d <= knob.outer &&
                        pointerWhite(strip.getPixelAt(x, frame * fh + y)))
                    {
                        sx += x;
                        sy += y;
                        ++n;
                    }
                }
            ASSERT_GT(n, 3) << knob.name << " frame " << frame;
            const juce::Point<float> mean(static_cast<float>(sx / n), static_cast<float>(sy / n));
            const float degrees = juce::radiansToDegrees(std::atan2(mean.x - c.x, c.y - mean.y));
            const float expected =
                vortel::knobStartDegrees + vortel::knobSweepDegrees * static_cast<float>(frame) / 128.0f;
            EXPECT_NEAR(degrees, expected, 4.0f) << knob.name << " frame " << frame;
        }
    }
}

TEST(Assets, FaderCapsAndSelectorLeversStopAtTheirMarks)
{
    // Fader: the cap's light index line sits on the scale mark of the value, from y 102
    // (value 0) to y 13 (value 1) of the 52 x 120 frame.
    const auto fader = embeddedImage("slider.png");
    for (int frame : {0, 64, 128})
    {
        const auto line = centroid(fader, 240, frame, {34, 0, 36, 240}, pointerWhite);
        EXPECT_NEAR(line.y, 2.0f * (102.0f - 89.0f * static_cast<float>(frame) / 128.0f), 1.5f) << frame;
        EXPECT_NEAR(line.x, 52.0f, 1.5f) << frame;
    }

    // Selectors: the lever stops beside its option label. Frame k shows choice k, whose
    // label stands k places up from the bottom one.
    // The aluminium handle, away from the detent ticks beside the slot.
    auto bright = [](juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.6f; };
    struct Selector
    {
        const char* name;
        std::vector<float> centres; // lever centre in design units, frame 0 first
        bool horizontal;
    };
    const Selector selectors[] = {
        {"4way_switch.png", {64, 47, 30, 13}, false},
        {"3way_switch.png", {61, 39, 17}, false},
        {"3way_switch_small_horiz.png", {14, 41, 68}, true},
    };
    for (const auto& s : selectors)
    {
        const auto strip = embeddedImage(s.name);
        const int frames = static_cast<int>(s.centres.size());
        const int fh = strip.getHeight() / frames;
        for (int k = 0; k < frames; ++k)
        {
            const auto handleBand = s.horizontal ? juce::Rectangle<int>(0, 12, strip.getWidth(), 34)
                                                 : juce::Rectangle<int>(12, 0, 34, fh);
            const auto lever = centroid(strip, fh, k, handleBand, bright);
            EXPECT_NEAR(s.horizontal ? lever.x : lever.y, 2.0f * s.centres[static_cast<size_t>(k)], 3.0f)
                << s.name << " frame " << k;
        }
    }
    // The lever switch: up while off, down while on, beside the two option labels.
    EXPECT_NEAR(centroid(embeddedImage("2way_off.png"), 120, 0, {12, 0, 34, 120}, bright).y, 34.0f, 3.0f);
    EXPECT_NEAR(centroid(embeddedImage("2way_on.png"), 120, 0, {12, 0, 34, 120}, bright).y, 82.0f, 3.0f);
}

#ifdef RAVO_ASSETS_EXE
TEST(Assets, GeneratorReproducesTheCommittedPictures)
{
    const auto scratch = juce::File::createTempFile("ravo-assets");
    ASSERT_TRUE(scratch.createDirectory());
    juce::ChildProcess generator;
    ASSERT_TRUE(generator.start(juce::StringArray{RAVO_ASSETS_EXE, "--out", scratch.getFullPathName()}));
    const auto output = ravo::test::outputOnceEnded(generator, RAVO_ASSETS_EXE);
    ASSERT_EQ(generator.getExitCode(), 0u) << output;

    for (const auto& asset : vortel::assetManifest)
    {
        if (asset.kind == AssetKind::ttf)
            continue;
        juce::MemoryBlock fresh;
        juce::MemoryBlock committed;
        ASSERT_TRUE(scratch.getChildFile(nameOf(asset)).loadFileAsData(fresh)) << asset.name;
        ASSERT_TRUE(committedFile(asset).loadFileAsData(committed)) << asset.name;
        if (asset.kind == AssetKind::svg)
        {
            EXPECT_EQ(fresh, committed) << asset.name;
            continue;
        }
        // Pictures are compared by their pixels, which do not depend on the PNG
        // compressor's version.
        const auto a = juce::ImageFileFormat::loadFrom(fresh.getData(), fresh.getSize());
        const auto b = juce::ImageFileFormat::loadFrom(committed.getData(), committed.getSize());
        ASSERT_EQ(a.getBounds(), b.getBounds()) << asset.name;
        const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
        bool same = da.pixelFormat == db.pixelFormat;
        for (int y = 0; y < a.getHeight() && same; ++y)
            same = std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                               static_cast<size_t>(a.getWidth() * da.pixelStride)) == 0;
        EXPECT_TRUE(same) << asset.name << " differs from a fresh run of the generator";
    }
    scratch.deleteRecursively();
}

// The contact sheet goes through the one checked writer: a FIFO at its name is refused
// and kept, with the writer's message and exit code 1.
TEST(Assets, ContactSheetReplacesOnlyARegularFile)
{
    const auto scratch = juce::File::createTempFile("ravo-sheet");
    ASSERT_TRUE(scratch.createDirectory());
    const auto sheet = scratch.getChildFile("sheet.png");
    ASSERT_EQ(::mkfifo(sheet.getFullPathName().toRawUTF8(), 0600), 0);

    juce::ChildProcess generator;
    ASSERT_TRUE(
        generator.start(juce::StringArray{RAVO_ASSETS_EXE, "--contact-sheet", sheet.getFullPathName()}));
    const auto output = ravo::test::outputOnceEnded(generator, RAVO_ASSETS_EXE);
    EXPECT_EQ(generator.getExitCode(), 1u) << output;
    EXPECT_TRUE(output.contains("not a regular file")) << output;
    struct stat after
    {
    };
    ASSERT_EQ(::lstat(sheet.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(scratch.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    scratch.deleteRecursively();
}
#endif

} // namespace
