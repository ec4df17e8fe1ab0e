#include "gui/TextureOverlay.h"

namespace vortel
{
TextureOverlay::TextureOverlay()
{
    setInterceptsMouseClicks(false, false);
    setBufferedToImage(true);
}

int TextureOverlay::dotCount(int width, int height, float dotsPerPixel)
{
    // In single precision, so that 1200 x 580 at 0.03 gives exactly 20,880 dots.
    return static_cast<int>(static_cast<float>(width * height) * dotsPerPixel);
}

void TextureOverlay::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto count = dotCount(w, h, density);
    if (count < 1)
        return;

    // A fresh generator every time: a repaint never shows a changed grain.
    juce::Random random(seed);
    for (int i = 0; i < count; ++i)
    {
        const auto x = random.nextInt(w);
        const auto y = random.nextInt(h);
        const auto a = random.nextFloat();
        g.setColour(juce::Colours::white.withAlpha(0.01f + 0.03f * a));
        g.fillRect(x, y, 1, 1);
    }
}
} // namespace vortel
