#pragma once

#include <juce_core/juce_core.h>

namespace vortel
{
// One notification: made by the processor's notifications fetcher, listed by the
// notification window.
struct NotificationRecord
{
    juce::String title;
    juce::String text;
    juce::String link; // a web address, or "#" (or empty) for none
    juce::String id;   // chooses the row's icon and whether the record counts as unread
};
} // namespace vortel
