#pragma once

#include <juce_core/juce_core.h>

namespace vortel
{
// The folder under which the maker's folder lives, shared by every product of the maker.
// On Linux this is the user's XDG data folder ($XDG_DATA_HOME, else ~/.local/share): the
// system-wide documents folder the framework reports there (/opt) is not writable by a
// user. Elsewhere it is the framework's common documents folder. Any thread.
juce::File commonDocumentsFolder();
} // namespace vortel
