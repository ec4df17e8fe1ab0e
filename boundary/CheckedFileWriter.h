#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace vortel
{
// The one way a file is written: into a temporary file beside the target, every byte
// checked (a short write is a failure), flushed to the disk, then renamed over the target
// only when whole, and the folder flushed after it. The target must be a regular file that
// may be written or a free name (a link is followed to the file it names); a folder, a
// FIFO, a device, a link to nothing and a file nobody may write are never replaced. The
// replacement keeps the old file's permissions. On any failure before the rename the old
// file stays byte-identical, the temporary file is removed, and the result says why in
// words fit to show the person; a folder that could not be flushed after the rename is a
// failure too, marked inPlace, whose words say that the new file is in place. Temporary
// files that an earlier writer left behind (a process killed during a save) are removed
// by the next save of the same file; those of a writer still at work are left alone. The
// folder must exist. Any thread.
struct CheckedFileWriter final
{
    // A save's result. The message names the file and says why; `cause` is the why alone
    // ("it is read-only."), for a caller that names the file in its own words. Both are
    // empty on success.
    class Outcome final : public juce::Result
    {
    public:
        Outcome(const juce::Result& result, const juce::String& why, bool replaced = false)
            : juce::Result(result), cause(why), inPlace(replaced)
        {
        }
        juce::String cause;
        // A failure after the rename: the new file is at the name and reads whole, but a
        // power loss may still bring the old one back, as its folder was not flushed.
        bool inPlace = false;
    };

    static Outcome write(const juce::File& target, const void* data, size_t sizeInBytes);
    static Outcome write(const juce::File& target, const juce::MemoryBlock& bytes);
    // An element whose text our reader would refuse (parseXmlBytesSafely: too large, or
    // past another of its limits) is refused, the old file kept.
    static Outcome write(const juce::File& target, const juce::XmlElement& element,
                         const juce::XmlElement::TextFormat& format);

    // For output too large to hold in memory: `produce` writes the file's bytes into the
    // stream it is given, which may also seek back (a WAV header written last). A failed
    // write returns false and fails the whole save; a failure `produce` returns does too,
    // with its message. The stream is the writer's: `produce` must not keep it.
    using Producer = std::function<juce::Result(juce::OutputStream&)>;
    static Outcome write(const juce::File& target, const Producer& produce);

    // For a pipe this program was handed open (its standard output into another program):
    // there is no file to replace, so the bytes go straight into it, each write checked to
    // its last byte, and the stream cannot seek. `name` is how the messages call it.
    static Outcome writeToPipe(int fd, const juce::String& name, const Producer& produce);

    // Creates an empty file at a free name, never through a link and never over anything
    // already there, with the usual mode for new files. True when it made one.
    static bool createEmptyIfFree(const juce::File& file);

    // Moves a file this program will not use aside, within its folder, to the first free
    // name of "<name><suffix>", "<name>2<suffix>" and on up to a thousand, never over
    // anything at a name (not even a link to nothing): another program may be setting
    // the same file aside at the same time. The name it took, or none.
    static juce::File setAside(const juce::File& file, const juce::String& suffix);

    // For a command-line program: SIGINT and SIGTERM first remove the temporary file of
    // every save still being written, then end the program as the signal would have.
    // Call once, before the first save. (A program with its own quit on those signals, and
    // a plug-in, whose host owns them, leave theirs to the next save's clean-up.)
    static void removeTemporariesOnQuitSignals();

    // The name part that marks this writer's temporary files: ".<target name><marker>XXXXXX".
    static constexpr const char* temporaryMarker = ".partial-";

    // Tests only: makes the next writes fail once this many bytes of a file are written, in
    // the way given, as a full disk or a failing device would. -1 writes normally.
    enum class Fault
    {
        shortWrite,       // the write that crosses the byte stores what fits; the next fails with ENOSPC
        noSpace,          // the write that would cross the byte fails with ENOSPC
        ioError,          // the write that would cross the byte fails with EIO
        syncError,        // every byte is written, then fsync() fails with EIO
        permissionsError, // giving the new file the old one's permissions fails with EPERM
        folderSyncError   // the file is renamed into place, then flushing the folder fails with EIO
    };
    static void forTestsFailAfter(juce::int64 bytes, Fault fault = Fault::noSpace) noexcept;

    // Tests only: runs just before the rename, after the last check of the name; empty
    // runs nothing.
    static void forTestsBeforeRename(std::function<void()> action);
};
} // namespace vortel
