#pragma once

// The lock items that the parameter controls put in their right-click menus: the texts,
// the padlock pictures over a locked control and the padlock icons of the menu items,
// and the one place that carries out the lock items' choices.
#include "gui/ActionMessages.h"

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

// The four lock items, numbered in this order from a menu's first lock item id.
enum class Choice
{
    lock,
    unlock,
    lockAll,
    unlockAll
};

// Carries out a lock-menu result for a control (one of its four lock item ids from
// firstId on; anything else is not a lock item and returns false): locks or unlocks the
// control when it can be locked and tells the window to rebuild its lock list, or asks
// the window to lock or unlock every control. Message thread.
template <typename Control> bool dispatch(Control& control, int result, int firstId, bool lockable = true)
{
    if (result < firstId || result > firstId + 3)
        return false;
    switch (static_cast<Choice>(result - firstId))
    {
    case Choice::lock:
    case Choice::unlock:
        if (lockable)
        {
            control.setLocked(result == firstId);
            control.sendActionMessage(messages::lockParameterUpdate);
        }
        break;
    case Choice::lockAll:
        control.sendActionMessage(messages::lockParameterAll);
        break;
    case Choice::unlockAll:
        control.sendActionMessage(messages::unlockParameterAll);
        break;
    }
    return true;
}
} // namespace vortel::lockMenu
