#pragma once

#include <juce_core/juce_core.h>

namespace vortel
{
// What a path names, its last part not followed when it is a link: a link is a link
// whatever it leads to (or when it leads nowhere). Any thread.
enum class FileKind
{
    missing,
    link,
    regularFile,
    folder,
    other
};

FileKind fileKindOf(const juce::String& path);
} // namespace vortel
