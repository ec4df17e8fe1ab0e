#pragma once

#include <juce_core/juce_core.h>

namespace vortel
{
// The one way a file from outside is read: the path is opened without blocking (a FIFO or
// a device answers at once instead of holding the thread), and only a regular file of at
// most maximumBytes is read, whole. Anything else is refused at once, with a message
// fit to show the person: a folder, a FIFO, a device, a file over the cap, a file that
// grows past it while being read. Links are followed. Any thread.
struct CheckedFileReader final
{
    // The bytes of the file, or why it could not be read.
    static juce::Result read(const juce::File& file, size_t maximumBytes, juce::MemoryBlock& bytes);
};
} // namespace vortel
