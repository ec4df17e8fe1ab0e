/*
 * Holds a count and paints it as a rounded badge. Every setAmount resizes it to 11 by 16 at its
 * current position and repaints.
 */
#include "gui/VortelTopNotificationAmount.h"

namespace vortel
{
VortelTopNotificationAmount::VortelTopNotificationAmount()
{
    setInterceptsMouseClicks(false, false);
}

void VortelTopNotificationAmount::setAmount(int newAmount)
{
    setBounds(getX(), getY(), 11, 16);
    amount = newAmount;
    repaint();
}

void VortelTopNotificationAmount::paint(juce::Graphics& g)
{
    // A zero or negative count paints nothing, but the badge keeps its size.
    if (amount <= 0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour(badgeColour);
    g.fillRoundedRectangle(1.0f, 1.0f, static_cast<float>(w - 2), static_cast<float>(h - 2),
                           static_cast<float>(cornerSize));
    g.setColour(textColour);
    g.setFont(juce::Font(12.0f));
    g.drawFittedText(juce::String(amount), 2, 2, w - 4, h - 4, juce::Justification::centred, 1);
}
} // namespace vortel
