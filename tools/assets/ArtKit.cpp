/*
 * Drawing helpers for the asset generator: font loading, blank software images, filmstrips and
 * effects built from seeded randomness and blurred masks. Soft shadows, glows and recesses all go
 * through blurredMask, which fills a path into a single-channel mask with a margin and blurs it
 * with three box passes; the caller then paints that mask in one colour at its origin. Grain,
 * brushed metal and spun caps take a seed, so each asset comes out the same on every run.
 * encodePng turns a finished image into the bytes of a PNG file.
 */
#include "ArtKit.h"
#include "boundary/CheckedFileReader.h"

#include <cmath>
#include <vector>

namespace ravoassets
{
namespace
{
// Far above the two faces the art is drawn with (a few hundred kilobytes each).
constexpr size_t maximumFontBytes = 16 * 1024 * 1024;
} // namespace

// Both faces are always attempted and both fields are always set, so a failure leaves nullptr in
// one field while the other may still hold a face; the result is true only when both loaded.
bool loadFonts(const juce::File& folder, Fonts& fonts)
{
    auto load = [&folder](const char* name) -> juce::Typeface::Ptr
    {
        juce::MemoryBlock data;
        // A failed read, or one over the size cap, gives no face; so does an empty file, which
        // holds no font to make.
        if (vortel::CheckedFileReader::read(folder.getChildFile(name), maximumFontBytes, data).failed() ||
            data.getSize() == 0)
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    };
    fonts.regular = load("OpenSans-Regular.ttf");
    fonts.bold = load("OpenSans-Bold.ttf");
    return fonts.regular != nullptr && fonts.bold != nullptr;
}

// The image starts cleared, so transparent black where there is alpha and black where there is
// none.
juce::Image makeImage(int width, int height, bool withAlpha)
{
    // Software images only: the same pixels on every machine and with every build.
    return juce::Image(withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true,
                       juce::SoftwareImageType());
}

// Frames are stacked top to bottom, each painted in its own coordinates from (0, 0). With a frame
// height of 64, frame 3 gets its origin at y 192 and may only touch rows 192 to 255. The saved
// state is restored after each frame; without it the clip would shrink to nothing after the first
// frame and the origin offsets would add up.
juce::Image makeFilmstrip(int frameWidth, int frameHeight, int frames,
                          const std::function<void(juce::Graphics&, int)>& paintFrame)
{
    auto strip = makeImage(frameWidth, frameHeight * frames);
    juce::Graphics g(strip);
    for (int f = 0; f < frames; ++f)
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(0, f * frameHeight, frameWidth, frameHeight);
        g.setOrigin(0, f * frameHeight);
        paintFrame(g, f);
    }
    return strip;
}

namespace
{
// Three box-blur passes in each direction approach a Gaussian of about the radius.
void boxBlur(juce::Image& mask, int radius)
{
    // A radius under one blurs nothing: the window would be one pixel wide or less.
    if (radius < 1)
        return;
    const int w = mask.getWidth();
    const int h = mask.getHeight();
    juce::Image::BitmapData data(mask, juce::Image::BitmapData::readWrite);
    // One buffer sized for the longer side holds a whole row, and later a whole column.
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    const int window = 2 * radius + 1;

    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < h; ++y)
        {
            // The row is copied first because the loop below overwrites pixels that the running
            // sum still has to subtract.
            for (int x = 0; x < w; ++x)
                line[static_cast<size_t>(x)] = *data.getPixelPointer(x, y);
            int sum = 0;
            // Pixels outside the image count as zero, so edges fade. With radius 2 (window 5), the
            // sum for x 0 covers x -2 to 2, which holds only pixels 0, 1 and 2.
            for (int x = -radius; x <= radius; ++x)
                sum += (x >= 0 && x < w) ? line[static_cast<size_t>(x)] : 0;
            for (int x = 0; x < w; ++x)
            {
                *data.getPixelPointer(x, y) = static_cast<juce::uint8>(sum / window);
                // The window slides by one: the pixel leaving on the left is subtracted and the
                // one entering on the right is added.
                const int out = x - radius;
                const int in = x + radius + 1;
                sum += (in < w ? line[static_cast<size_t>(in)] : 0) -
                       (out >= 0 ? line[static_cast<size_t>(out)] : 0);
            }
        }
        // Columns are blurred over the rows already blurred in this pass, so each of the three
        // passes is a full two-way box blur.
        for (int x = 0; x < w; ++x)
        {
            for (int y = 0; y < h; ++y)
                line[static_cast<size_t>(y)] = *data.getPixelPointer(x, y);
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += (y >= 0 && y < h) ? line[static_cast<size_t>(y)] : 0;
            for (int y = 0; y < h; ++y)
            {
                *data.getPixelPointer(x, y) = static_cast<juce::uint8>(sum / window);
                const int out = y - radius;
                const int in = y + radius + 1;
                sum += (in < h ? line[static_cast<size_t>(in)] : 0) -
                       (out >= 0 ? line[static_cast<size_t>(out)] : 0);
            }
        }
    }
}

// The shape rendered into a blurred mask with a margin; returns the mask's origin.
juce::Image blurredMask(const juce::Path& shape, float blurRadius, juce::Point<int>& origin)
{
    const auto bounds = shape.getBounds().getSmallestIntegerContainer();
    // The margin leaves room for the blur to spread past the shape. A blur radius of 4 gives a
    // margin of 10 and a box radius of roundToInt(2.32), which is 2.
    const int margin = static_cast<int>(std::ceil(blurRadius * 2.0f)) + 2;
    const auto area = bounds.expanded(margin);
    juce::Image mask(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true,
                     juce::SoftwareImageType());
    {
        juce::Graphics m(mask);
        m.setColour(juce::Colours::white);
        // The path is moved so that the area's top-left corner lands on the mask's pixel (0, 0);
        // origin gives the offset back to the caller.
        m.fillPath(shape, juce::AffineTransform::translation(static_cast<float>(-area.getX()),
                                                             static_cast<float>(-area.getY())));
    }
    boxBlur(mask, juce::roundToInt(blurRadius * 0.58f));
    origin = area.getPosition();
    return mask;
}
} // namespace

void drawSoftShadow(juce::Graphics& g, const juce::Path& shape, float offsetX, float offsetY,
                    float blurRadius, float opacity)
{
    juce::Point<int> origin;
    auto mask = blurredMask(shape, blurRadius, origin);
    g.setColour(juce::Colours::black.withAlpha(opacity));
    // With the last argument true, the mask's levels become coverage of the current colour, so the
    // shadow is black at the given opacity, feathered. The offsets are rounded to whole pixels.
    g.drawImageAt(mask, origin.x + juce::roundToInt(offsetX), origin.y + juce::roundToInt(offsetY), true);
}

void drawGlow(juce::Graphics& g, const juce::Path& shape, float radius, float opacity)
{
    juce::Point<int> origin;
    auto mask = blurredMask(shape, radius, origin);
    g.setColour(palette::amber.withAlpha(opacity));
    // Made like a shadow, but amber and not offset, so the glow spreads evenly around the shape.
    g.drawImageAt(mask, origin.x, origin.y, true);
}

void drawRecess(juce::Graphics& g, const juce::Path& shape, float depth, float opacity)
{
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(shape);
    // The shape's outside, moved down-right, shades the inside's top-left edges.
    juce::Path outside;
    // A rectangle with the shape cut out of it under even-odd filling: a frame around the shape
    // whose blurred inner edge shades the inside. The margin of depth × 4 + 8, which is 20 for a
    // depth of 3, keeps the frame's far edge out of reach of the blur.
    outside.addRectangle(shape.getBounds().expanded(depth * 4.0f + 8.0f));
    outside.addPath(shape);
    outside.setUsingNonZeroWinding(false);
    drawSoftShadow(g, outside, depth * shadowDx * 1.4f, depth * shadowDy * 1.4f, depth, opacity);
    // and light reflects from the bottom-right inner wall.
    juce::Point<int> origin;
    auto mask = blurredMask(outside, depth * 0.6f, origin);
    g.setColour(juce::Colours::white.withAlpha(opacity * 0.12f));
    // The same frame, blurred less, is moved up-left by 0.6 and 0.8 of the depth (-3 and -4 for
    // depth 5), so its white shows on the bottom-right inner walls.
    g.drawImageAt(mask, origin.x - juce::roundToInt(depth * 0.6f), origin.y - juce::roundToInt(depth * 0.8f),
                  true);
}

void drawBevel(juce::Graphics& g, const juce::Path& shape, float width, float highlight, float shade)
{
    const auto b = shape.getBounds();
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(shape);
    // The gradient runs from white at the top-left corner of the bounds, through transparent at
    // the middle, to black at the bottom-right corner.
    juce::ColourGradient rim(juce::Colours::white.withAlpha(highlight), b.getX(), b.getY(),
                             juce::Colours::black.withAlpha(shade), b.getRight(), b.getBottom(), false);
    rim.addColour(0.5, juce::Colours::transparentBlack);
    g.setGradientFill(rim);
    // Only the half of the stroke inside the clip shows, so doubling the width leaves a rim that
    // is `width` wide.
    g.strokePath(shape, juce::PathStrokeType(width * 2.0f));
}

void addGrain(juce::Image& image, juce::Rectangle<int> area, float strength, int seed, float density)
{
    area = area.getIntersection(image.getBounds());
    juce::Random random(seed);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    // The density becomes a share of 65536, so 0.25 gives 16384 and roughly a quarter of the
    // pixels change. A strength of 0.04 gives a range of 10, so each delta lies between -10 and
    // 10.
    const int threshold = juce::roundToInt(juce::jlimit(0.0f, 1.0f, density) * 65536.0f);
    const int range = juce::roundToInt(strength * 255.0f);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Both numbers are drawn for every pixel, skipped ones included, so a pixel's delta
            // depends only on the seed and its place in the area, not on the density.
            const int pick = random.nextInt(65536);
            const int delta = random.nextInt(2 * range + 1) - range;
            if (pick >= threshold)
                continue;
            auto* pixel = data.getPixelPointer(x, y);
            // RGB and ARGB pixels both keep blue, green, red in their first three bytes
            // on little-endian machines; alpha (premultiplied) bounds the colour.
            const int limit = data.pixelFormat == juce::Image::ARGB ? pixel[3] : 255;
            // Fully transparent pixels are left at zero.
            if (limit == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<juce::uint8>(juce::jlimit(0, limit, pixel[c] + delta * limit / 255));
        }
}

void drawBrushed(juce::Graphics& g, const juce::Path& shape, juce::Colour base, float strength, int seed,
                 bool horizontal)
{
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(shape);
    const auto b = shape.getBounds();
    g.setColour(base);
    g.fillPath(shape);
    juce::Random random(seed);
    const float length = horizontal ? b.getWidth() : b.getHeight();
    const float across = horizontal ? b.getHeight() : b.getWidth();
    // One streak per 18 square pixels, so 180 × 36 gives 360 streaks. Each is 0.6 px thick and 6
    // px plus up to 18% of the length long, centred on a random point, and drawn light or dark at
    // a random alpha.
    const int streaks = static_cast<int>(length * across / 18.0f);
    for (int i = 0; i < streaks; ++i)
    {
        const float u = (horizontal ? b.getX() : b.getY()) + random.nextFloat() * length;
        const float v = (horizontal ? b.getY() : b.getX()) + random.nextFloat() * across;
        const float len = 6.0f + random.nextFloat() * length * 0.18f;
        const bool light = random.nextBool();
        g.setColour((light ? juce::Colours::white : juce::Colours::black)
                        .withAlpha(strength * (0.3f + 0.7f * random.nextFloat())));
        if (horizontal)
            g.fillRect(u - len * 0.5f, v, len, 0.6f);
        else
            g.fillRect(v, u - len * 0.5f, 0.6f, len);
    }
}

void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, bool cross)
{
    const auto head = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    juce::Path headPath;
    headPath.addEllipse(head);
    // The shadow falls down-right from the head.
    drawSoftShadow(g, headPath, radius * 0.25f, radius * 0.4f, radius * 0.35f, 0.6f);
    // A countersink ring, then the domed head lit from the top left.
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.fillEllipse(head.expanded(radius * 0.18f));
    juce::ColourGradient dome(juce::Colour(0xffd9dbde), head.getX() + radius * 0.5f,
                              head.getY() + radius * 0.4f, juce::Colour(0xff5c5f63), head.getRight(),
                              head.getBottom(), true);
    g.setGradientFill(dome);
    g.fillEllipse(head);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawEllipse(head.reduced(0.3f), 0.6f);

    auto slot = [&](float a)
    {
        // The slot runs through the centre along `angle`, in radians, 1.44 radius long; a cross
        // adds a second slot at a right angle.
        const juce::Point<float> d(std::cos(a) * radius * 0.72f, std::sin(a) * radius * 0.72f);
        juce::Line<float> line(centre - d, centre + d);
        g.setColour(juce::Colour(0xff202124));
        g.drawLine(line, radius * 0.28f);
        g.setColour(juce::Colours::white.withAlpha(0.35f));
        // A thinner, shorter highlight along the slot's middle.
        g.drawLine(line.withShortenedStart(radius * 0.1f).withShortenedEnd(radius * 0.1f).toFloat(),
                   radius * 0.08f);
    };
    slot(angle);
    if (cross)
        slot(angle + juce::MathConstants<float>::halfPi);
}

void drawLamp(juce::Graphics& g, juce::Rectangle<float> lens, bool lit, float bloom, bool round)
{
    juce::Path shape;
    if (round)
        shape.addEllipse(lens);
    else
        shape.addRoundedRectangle(lens, std::min(lens.getWidth(), lens.getHeight()) * 0.3f);

    // Bezel of the lens.
    const float thin = std::min(lens.getWidth(), lens.getHeight());
    juce::Path bezel;
    if (round)
        bezel.addEllipse(lens.expanded(lens.getWidth() * 0.12f));
    else
        bezel.addRoundedRectangle(lens.expanded(thin * 0.2f), thin * 0.45f);
    g.setColour(juce::Colour(0xff101112));
    g.fillPath(bezel);

    if (lit)
    {
        // The glow is painted before the lens so that the lens covers its middle and only the
        // bloom outside the lens shows.
        if (bloom > 0.0f)
            drawGlow(g, shape, bloom, 0.55f);
        juce::ColourGradient hot(juce::Colour(0xfffff1dc), lens.getCentreX(),
                                 lens.getCentreY() - lens.getHeight() * 0.1f, palette::amber, lens.getRight(),
                                 lens.getBottom(), true);
        hot.addColour(0.85, palette::amberDeep.interpolatedWith(palette::amber, 0.5f));
        g.setGradientFill(hot);
        g.fillPath(shape);
    }
    else
    {
        juce::ColourGradient dark(palette::lampOff.brighter(0.35f), lens.getX(), lens.getY(),
                                  palette::lampOff.darker(0.6f), lens.getRight(), lens.getBottom(), false);
        g.setGradientFill(dark);
        g.fillPath(shape);
    }
    // A small reflection of the light on the lens' top-left.
    const auto spot = round ? lens.reduced(lens.getWidth() * 0.28f, lens.getHeight() * 0.3f)
                                  .translated(-lens.getWidth() * 0.14f, -lens.getHeight() * 0.16f)
                            : lens.reduced(thin * 0.25f)
                                  .withTrimmedRight(lens.getWidth() * 0.4f)
                                  .withTrimmedBottom(lens.getHeight() * 0.35f);
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.5f : 0.22f));
    if (round)
        g.fillEllipse(spot);
    else
        g.fillRoundedRectangle(spot, spot.getHeight() * 0.5f);
}

void drawSpunCap(juce::Graphics& g, juce::Point<float> centre, float radius, int seed)
{
    const auto disc = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    juce::ColourGradient base(palette::aluminiumLight, disc.getX(), disc.getY(), palette::aluminiumDark,
                              disc.getRight(), disc.getBottom(), false);
    base.addColour(0.45, juce::Colour(0xffc4c7cb));
    g.setGradientFill(base);
    g.fillEllipse(disc);

    juce::Graphics::ScopedSaveState state(g);
    juce::Path clip;
    clip.addEllipse(disc);
    g.reduceClipRegion(clip);

    // The sheen of turned metal: bright where the grooves face the light (along the
    // top-left to bottom-right diagonal), dark across it.
    const int wedges = 144;
    const float light = -juce::MathConstants<float>::pi * 0.75f;
    for (int i = 0; i < wedges; ++i)
    {
        const float a0 = juce::MathConstants<float>::twoPi * static_cast<float>(i) / wedges;
        const float a1 = juce::MathConstants<float>::twoPi * static_cast<float>(i + 1) / wedges;
        const float mid = (a0 + a1) * 0.5f;
        // The cosine of twice the angle repeats every half turn, so two opposite lobes are lit.
        // Where mid equals light, facing is 1 and the wedge is white at 0.38; a quarter turn away,
        // facing is -1 and the wedge is black at 0.16.
        const float facing = std::cos(2.0f * (mid - light));
        juce::Path wedge;
        wedge.startNewSubPath(centre);
        // The wedges reach 1.1 radius, past the disc, so the clip gives a clean edge with no gaps.
        wedge.lineTo(centre + juce::Point<float>(std::cos(a0), std::sin(a0)) * radius * 1.1f);
        wedge.lineTo(centre + juce::Point<float>(std::cos(a1), std::sin(a1)) * radius * 1.1f);
        wedge.closeSubPath();
        if (facing > 0)
            g.setColour(juce::Colours::white.withAlpha(0.38f * std::pow(facing, 3.0f)));
        else
            g.setColour(juce::Colours::black.withAlpha(0.16f * std::pow(-facing, 2.0f)));
        g.fillPath(wedge);
    }

    // Concentric turning grooves, a few rings apart with a slow beat in their depth.
    juce::Random random(seed);
    // The seed picks the beat between 0.6 and 1.1, which sets how often the grooves' depth rises
    // and falls.
    const float beat = 0.6f + random.nextFloat() * 0.5f;
    for (float r = 2.0f; r < radius; r += 1.5f)
    {
        const float depth = 0.5f + 0.5f * std::sin(r * beat);
        g.setColour(juce::Colours::black.withAlpha(0.025f + 0.04f * depth));
        g.drawEllipse(juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(centre), 0.5f);
    }
    // Chamfered rim: light on the top left, dark on the bottom right.
    juce::ColourGradient rim(juce::Colours::white.withAlpha(0.75f), disc.getX(), disc.getY(),
                             juce::Colours::black.withAlpha(0.45f), disc.getRight(), disc.getBottom(), false);
    g.setGradientFill(rim);
    g.drawEllipse(disc.reduced(0.6f), std::max(1.0f, radius * 0.06f));
}

void drawEngravedText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                      juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour)
{
    g.setFont(font);
    // Text darker than mid brightness gets a faint white copy 1 px below it; lighter text gets a
    // black copy 1 px above. Either way the letters look cut into the surface.
    const bool darkText = colour.getPerceivedBrightness() < 0.5f;
    g.setColour(darkText ? juce::Colours::white.withAlpha(0.35f) : juce::Colours::black.withAlpha(0.6f));
    g.drawText(text, area.translated(0.0f, darkText ? 1.0f : -1.0f), justification, false);
    g.setColour(colour);
    g.drawText(text, area, justification, false);
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    juce::PNGImageFormat png;
    png.writeImageToStream(image, out);
    // Flushing makes the block hold exactly the written bytes before it is returned.
    out.flush();
    return block;
}

} // namespace ravoassets
