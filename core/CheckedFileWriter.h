#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace ravo
{
// The one way a file is written: into a temporary file beside the target, every byte
// checked (a short write is a failure), flushed to the disk, then renamed over the target
// only when whole. The target must be a regular file that may be written or a free name (a
// link is followed to the file it names); a folder, a FIFO, a device, a link to nothing and
// a file nobody may write are never replaced. The replacement keeps the old file's
// permissions. On any failure the old file stays byte-identical, the temporary file is
// removed, and the result says why in words fit to show the person. Temporary files that
// an earlier writer left behind (a process killed during a save) are removed by the next
// save of the same file; those of a writer still at work are left alone. The folder must
// exist. Any thread.
struct CheckedFileWriter final
{
    static juce::Result write(const juce::File& target, const void* data, size_t sizeInBytes);
    static juce::Result write(const juce::File& target, const juce::MemoryBlock& bytes);
    // An element whose text our reader would refuse (parseXmlBytesSafely: too large, or
    // past another of its limits) is refused, the old file kept.
    static juce::Result write(const juce::File& target, const juce::XmlElement& element,
                              const juce::XmlElement::TextFormat& format);

    // For output too large to hold in memory: `produce` writes the file's bytes into the
    // stream it is given, which may also seek back (a WAV header written last). A failed
    // write returns false and fails the whole save; a failure `produce` returns does too,
    // with its message. The stream is the writer's: `produce` must not keep it.
    using Producer = std::function<juce::Result(juce::OutputStream&)>;
    static juce::Result write(const juce::File& target, const Producer& produce);

    // The name part that marks this writer's temporary files: ".<target name><marker>XXXXXX".
    static constexpr const char* temporaryMarker = ".partial-";

    // Tests only: makes the next writes fail once this many bytes of a file are written, in
    // the way given, as a full disk or a failing device would. -1 writes normally.
    enum class Fault
    {
        shortWrite, // the write that crosses the byte stores what fits; the next fails with ENOSPC
        noSpace,    // the write that would cross the byte fails with ENOSPC
        ioError,    // the write that would cross the byte fails with EIO
        syncError   // every byte is written, then fsync() fails with EIO
    };
    static void forTestsFailAfter(juce::int64 bytes, Fault fault = Fault::noSpace) noexcept;
};
} // namespace ravo
