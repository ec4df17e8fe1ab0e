// ravo-make-icon: draws the program's desktop icon, the title lettering in the panel's lit
// orange on a dark rounded tile, and writes it as a PNG (256 by 256 pixels).
#include "base/EmbeddedResources.h"
#include "boundary/CheckedFileWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// The tile is the 256-pixel canvas reduced by tileInset on every side, so it is the 240 by 240
// square from 8 to 248. The outline and the lettering are placed inside it.
constexpr int iconSize = 256;
constexpr float cornerRadius = 40.0f;
constexpr float tileInset = 8.0f;
constexpr float outlineWidth = 6.0f;
constexpr float letteringMargin = 36.0f;
constexpr juce::uint32 tileTop = 0xff3a3a3a;
constexpr juce::uint32 tileBottom = 0xff141414;
constexpr juce::uint32 litOrange = 0xffffac5c;
constexpr juce::uint32 unlitGrey = 0xffc1c1c1;

juce::Image drawIcon()
{
    // The last argument clears the image, so the 8-pixel border and the corners outside
    // cornerRadius stay transparent in the PNG.
    juce::Image image(juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g(image);

    const auto tile = juce::Rectangle<float>(0.0f, 0.0f, iconSize, iconSize).reduced(tileInset);
    // The gradient is linear (not radial) and runs straight down, from tileTop at the tile's top
    // edge (y 8) to tileBottom at its bottom edge (y 248).
    g.setGradientFill(juce::ColourGradient(juce::Colour(tileTop), tile.getTopLeft(), juce::Colour(tileBottom),
                                           tile.getBottomLeft(), false));
    g.fillRoundedRectangle(tile, cornerRadius);
    g.setColour(juce::Colour(unlitGrey));
    // A stroke is centred on its path. Insetting the path by half the width (3 px) keeps the whole
    // 6-pixel outline inside the filled tile.
    g.drawRoundedRectangle(tile.reduced(outlineWidth / 2.0f), cornerRadius, outlineWidth);

    const auto title = ravo::findEmbeddedResource("ravo_title.svg");
    // If the title resource is missing or does not parse as a drawable, the icon is still written
    // as the bare tile.
    if (title.exists())
    {
        if (auto drawable = juce::Drawable::createFromImageData(title.data, static_cast<size_t>(title.size)))
        {
            drawable->replaceColour(juce::Colours::black, juce::Colour(litOrange));
            // The lettering is fitted into the tile less 36 px on each side, a 168 by 168 box. It
            // keeps its aspect ratio and is centred.
            drawable->drawWithin(g, tile.reduced(letteringMargin), juce::RectanglePlacement::centred, 1.0f);
        }
    }
    return image;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: ravo-make-icon OUT.png\n";
        return 2;
    }

    // The framework is initialised for the whole write, since drawing and PNG encoding run inside
    // it.
    const juce::ScopedJuceInitialiser_GUI framework;
    // A relative argument resolves against the current directory; an absolute one is taken as it
    // stands.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    out.getParentDirectory().createDirectory();

    // Through the one checked writer: an icon cut short never takes the place of a whole one.
    juce::PNGImageFormat png;
    const auto written =
        vortel::CheckedFileWriter::write(out,
                                         [&](juce::OutputStream& stream)
                                         {
                                             // The icon is drawn inside the writer's callback. The
                                             // encoder's false return becomes a failed Result,
                                             // which the writer passes back.
                                             return png.writeImageToStream(drawIcon(), stream)
                                                        ? juce::Result::ok()
                                                        : juce::Result::fail("the PNG encoder failed.");
                                         });
    if (written.failed())
    {
        std::cerr << "ravo-make-icon: " << written.getErrorMessage() << "\n";
        // Exit codes are 2 for bad usage, 1 for a failed write and 0 on success.
        return 1;
    }
    return 0;
}
