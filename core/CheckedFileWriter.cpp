/*
 * Writes a file by creating a temporary file beside the resolved target, locking it, writing every
 * byte through writeSome, fsyncing it, renaming it over the target and then fsyncing the folder.
 * Before creating its own temporary, each write removes the unlocked temporaries of the same
 * target, which is why every writer takes its lock right after creating its file. The two atomics
 * are shared by all writes in the process: forTestsFailAfter sets them, and writeSome and the sync
 * step read them.
 */
#include "core/CheckedFileWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravo
{
namespace
{
// Byte threshold for test faults, shared by every write on every thread; below zero means no
// fault.
std::atomic<juce::int64> faultAfterBytes{-1};
std::atomic<CheckedFileWriter::Fault> faultKind{CheckedFileWriter::Fault::noSpace};

juce::String describe(int error)
{
    return juce::String(std::strerror(error));
}

juce::Result writeFailure(const juce::File& target, const juce::String& why)
{
    return juce::Result::fail("\"" + target.getFullPathName() + "\" could not be written: " + why);
}

// write(), or the fault a test asked for once `written` bytes are in the file.
ssize_t writeSome(int fd, const char* data, size_t size, juce::int64 written)
{
    const auto failAfter = faultAfterBytes.load();
    if (failAfter >= 0)
    {
        // Bytes still allowed before the threshold. Example for shortWrite with threshold 100: at
        // written 60, a request of 80 is cut to 40; the next call has room 0 and fails with
        // ENOSPC, which the caller's loop reports.
        const auto room = failAfter - written;
        const auto kind = faultKind.load();
        if (kind != CheckedFileWriter::Fault::syncError && room <= 0)
        {
            errno = kind == CheckedFileWriter::Fault::ioError ? EIO : ENOSPC;
            return -1;
        }
        if (kind == CheckedFileWriter::Fault::shortWrite && static_cast<juce::int64>(size) > room)
            size = static_cast<size_t>(room);
    }
    return ::write(fd, data, size);
}

// Removes temporary files of this target that no live writer holds: each writer keeps an
// exclusive lock on its temporary file until it is renamed or removed, and the lock goes
// with the process that held it.
void removeLeftTemporaries(const juce::File& folder, const juce::String& prefix)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, prefix + "*", juce::File::findFiles))
    {
        const auto path = entry.getFile().getFullPathName();
        // O_NONBLOCK keeps a FIFO that matches the prefix from blocking the open, and O_NOFOLLOW
        // refuses a link, so only a real file gets locked and removed.
        const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        // The non-blocking lock succeeds only when no other descriptor holds it; closing this
        // descriptor releases it again.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.toRawUTF8());
        ::close(fd);
    }
}
} // namespace

void CheckedFileWriter::forTestsFailAfter(juce::int64 bytes, Fault fault) noexcept
{
    // The kind is stored before the threshold, so a write that sees the new threshold also sees
    // its kind.
    faultKind = fault;
    faultAfterBytes = bytes;
}

juce::Result CheckedFileWriter::write(const juce::File& requested, const void* data, size_t sizeInBytes)
{
    if (requested == juce::File())
        return juce::Result::fail("No file was named.");

    // A link is followed to what it names, so that the link stays and its file is updated.
    auto target = requested;
    // realpath fails when the path names nothing, and the requested path is then used as it is.
    if (char* real = ::realpath(requested.getFullPathName().toRawUTF8(), nullptr))
    {
        target = juce::File(juce::CharPointer_UTF8(real));
        std::free(real);
    }

    struct stat old
    {
    };
    const bool exists = ::stat(target.getFullPathName().toRawUTF8(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return writeFailure(target, S_ISDIR(old.st_mode) ? "it is a folder." : "it is not a regular file.");

    const auto folder = target.getParentDirectory();
    // Example: target song.xml gives the prefix .song.xml.partial-, to which a random hex number
    // is added.
    const auto prefix = "." + target.getFileName() + temporaryMarker;
    removeLeftTemporaries(folder, prefix);

    juce::File temporary;
    int fd = -1;
    // O_EXCL makes each name a new file; only EEXIST tries another of up to 100 random names, and
    // any other error fails at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt)
    {
        temporary = folder.getChildFile(
            prefix + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
        fd = ::open(temporary.getFullPathName().toRawUTF8(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    exists ? (old.st_mode & 07777) : 0666);
        if (fd < 0 && errno != EEXIST)
            return writeFailure(target, describe(errno) + ".");
    }
    if (fd < 0)
        return writeFailure(target, "no temporary name was free.");

    const auto abandon = [&](const juce::String& why)
    {
        ::unlink(temporary.getFullPathName().toRawUTF8());
        ::close(fd);
        return writeFailure(target, why);
    };

    // Taken before any byte is written, so another save's cleanup leaves this file alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return abandon(describe(errno) + ".");
    // The mode given to open is reduced by the umask; fchmod sets the old file's permission bits
    // exactly.
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);

    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    // Loops because write may store fewer bytes than asked; EINTR retries the same call, and a
    // write of zero bytes ends the save.
    while (written < sizeInBytes)
    {
        const auto got =
            writeSome(fd, bytes + written, sizeInBytes - written, static_cast<juce::int64>(written));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return abandon(describe(errno) + ".");
        }
        if (got == 0)
            return abandon("the disk took no more bytes.");
        written += static_cast<size_t>(got);
    }

    // A syncError fault skips fsync and reports EIO as if fsync had failed.
    const bool syncFault = faultAfterBytes.load() >= 0 && faultKind.load() == Fault::syncError;
    if (syncFault || ::fsync(fd) != 0)
        return abandon(describe(syncFault ? EIO : errno) + ".");

    // rename replaces the target in one step, so a reader sees either the old file or the new one;
    // on failure the temporary is removed and the target is left as it was.
    if (::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return abandon(describe(errno) + ".");
    ::close(fd);

    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return juce::Result::ok();
}

juce::Result CheckedFileWriter::write(const juce::File& target, const juce::MemoryBlock& bytes)
{
    return write(target, bytes.getData(), bytes.getSize());
}

juce::Result CheckedFileWriter::write(const juce::File& target, const juce::XmlElement& element,
                                      const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream text;
    element.writeTo(text, format);
    return write(target, text.getData(), text.getDataSize());
}
} // namespace ravo
