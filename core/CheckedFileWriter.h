#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ravo
{
// The one way a file is written: into a temporary file beside the target, every byte
// checked (a short write is a failure), flushed to the disk, then renamed over the target
// only when whole. The target must be a regular file or a free name (a link is followed
// to the file it names); a folder, a FIFO or a device is never replaced. On any failure the
// old file stays byte-identical, the temporary file is removed, and the result says why
// in words fit to show the person. Temporary files that an earlier writer left behind (a
// process killed during a save) are removed by the next save of the same file. Any
// thread.
struct CheckedFileWriter final
{
    static juce::Result write(const juce::File& target, const void* data, size_t sizeInBytes);
    static juce::Result write(const juce::File& target, const juce::MemoryBlock& bytes);
    static juce::Result write(const juce::File& target, const juce::XmlElement& element,
                              const juce::XmlElement::TextFormat& format);

    // The name part that marks this writer's temporary files: ".<target name><marker>XXXXXX".
    static constexpr const char* temporaryMarker = ".partial-";

    // Tests only: makes the next writes fail once this many bytes of a file are written, in
    // the way given, as a full disk or a failing device would. -1 writes normally.
    enum class Fault
    {
        shortWrite, // write() takes fewer bytes than asked, then reports no space
        noSpace,    // write() fails with ENOSPC
        ioError,    // write() fails with EIO
        syncError   // every byte is written, then fsync() fails with EIO
    };
    static void forTestsFailAfter(juce::int64 bytes, Fault fault = Fault::noSpace) noexcept;
};
} // namespace ravo
