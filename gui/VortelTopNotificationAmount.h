#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The red badge on the notifications button with the number of unread notifications;
// nothing shows while the number is 0. Clicks pass through to the button. Message thread.
class VortelTopNotificationAmount final : public juce::Component
{
public:
    VortelTopNotificationAmount();
    ~VortelTopNotificationAmount() override = default;

    // Sizes the badge to 11 by 16 where it stands and shows the number.
    void setAmount(int newAmount);
    int getAmount() const noexcept { return amount; }

    void paint(juce::Graphics& g) override;

    int cornerSize = 1;
    juce::Colour badgeColour{0xffe74f47};
    juce::Colour textColour{0xfff2f2f2};

private:
    int amount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelTopNotificationAmount)
};
} // namespace vortel
