#pragma once

// The lock items that the parameter controls put in their right-click menus: the texts,
// the padlock pictures over a locked control and the padlock icons of the menu items.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vortel::lockMenu
{
inline constexpr const char* lockText = "Lock";
inline constexpr const char* unlockText = "Unlock";
inline constexpr const char* lockAllText = "Lock All";
inline constexpr const char* unlockAllText = "Unlock All";

// The sub-menu that holds the lock items in a knob's menu, and in a box's.
inline constexpr const char* knobSubMenuText = "Parameter Lock";
inline constexpr const char* boxSubMenuText = "Parameter";

// The padlock drawn 2 pixels inside a locked control's top-left corner, in pixels.
inline constexpr int iconSize = 13;
inline constexpr int iconInset = 2;

// The closed ("lock.png") or open ("unlock.png") padlock picture, decoded once per
// process; an invalid image when the build does not carry it. Message thread.
juce::Image padlockPicture(bool closed);

// The closed ("lock-solid.svg") or open ("unlock-solid.svg") padlock as a menu icon,
// parsed anew, with its black replaced by the given colour; null when the build does not
// carry it. Message thread.
std::unique_ptr<juce::Drawable> padlockMenuIcon(bool closed, juce::Colour colour);
} // namespace vortel::lockMenu
