#include "boundary/CheckedFileWriter.h"

#include "boundary/SafeXml.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vortel
{
namespace
{
std::atomic<juce::int64> faultAfterBytes{-1};
std::atomic<CheckedFileWriter::Fault> faultKind{CheckedFileWriter::Fault::noSpace};
std::mutex beforeRenameLock;
std::function<void()> beforeRename;

bool faultAsked(CheckedFileWriter::Fault kind)
{
    return faultAfterBytes.load() >= 0 && faultKind.load() == kind;
}

// The longest name a folder entry may have on the file systems we write to.
constexpr size_t longestName = 255;
constexpr int temporaryNameAttempts = 100;
constexpr int setAsideNames = 1000;

// The temporary files being written now, by name, for the quit signals' handler: a slot is
// claimed (busy), filled, then made ready; the handler reads only ready ones. A slot may be
// freed and claimed again by another save while the handler reads it, so each filling is
// bracketed by a generation count, odd while the path is being written: the handler uses a
// path only when the count was even before its copy and is unchanged after it, and never
// unlinks a mixture of two paths. Fixed storage and lock-free atomics, so that the handler
// allocates nothing and waits for nothing.
constexpr int temporarySlots = 16;
enum SlotState : int
{
    slotFree,
    slotBusy,
    slotReady
};
struct TemporarySlot
{
    std::atomic<int> state{slotFree};
    std::atomic<unsigned> generation{0};
    std::atomic<char> path[PATH_MAX]{};
};
TemporarySlot temporaries[temporarySlots];
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<char>::is_always_lock_free);

// Names a temporary file for the signal handler; the slot, or -1 when all are taken (the
// next save's clean-up then removes what a signal leaves).
int announceTemporary(const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    if (path.size() >= PATH_MAX)
        return -1;
    for (int slot = 0; slot < temporarySlots; ++slot)
    {
        auto& claimed = temporaries[slot];
        int expected = slotFree;
        if (claimed.state.compare_exchange_strong(expected, slotBusy))
        {
            claimed.generation.fetch_add(1);
            std::atomic_thread_fence(std::memory_order_release);
            for (size_t i = 0; i <= path.size(); ++i)
                claimed.path[i].store(path[i], std::memory_order_relaxed);
            claimed.generation.fetch_add(1, std::memory_order_release);
            claimed.state.store(slotReady);
            return slot;
        }
    }
    return -1;
}

void forgetTemporary(int slot)
{
    if (slot >= 0)
        temporaries[slot].state.store(slotFree);
}

// Async-signal-safe: atomics, unlink, sigaction and raise only, on names written before.
void removeTemporariesAndQuit(int signalNumber)
{
    for (auto& slot : temporaries)
    {
        const auto before = slot.generation.load(std::memory_order_acquire);
        if ((before & 1u) != 0 || slot.state.load() != slotReady)
            continue;
        char path[PATH_MAX];
        for (size_t i = 0; i < PATH_MAX; ++i)
            if ((path[i] = slot.path[i].load(std::memory_order_relaxed)) == '\0')
                break;
        path[PATH_MAX - 1] = '\0';
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.generation.load(std::memory_order_relaxed) == before)
            ::unlink(path);
    }
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    ::raise(signalNumber);
}

juce::String describe(int error)
{
    return juce::String(std::strerror(error)) + ".";
}

juce::Result saveFailure(const juce::File& target, const juce::String& why)
{
    return juce::Result::fail("\"" + target.getFullPathName() + "\" could not be written: " + why);
}

const char* pathOf(const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the two files' folders are one folder, however their paths name it.
bool sameFolder(const juce::File& a, const juce::File& b)
{
    struct stat first
    {
    }, second{};
    return ::stat(pathOf(a.getParentDirectory()), &first) == 0 &&
           ::stat(pathOf(b.getParentDirectory()), &second) == 0 && sameFile(first, second);
}

// Whether the name still holds the file open at fd: another writer's clean-up may have
// removed it between its creation and its lock.
bool stillNamed(const char* path, int fd)
{
    struct stat named
    {
    }, open{};
    return ::lstat(path, &named) == 0 && ::fstat(fd, &open) == 0 && sameFile(named, open);
}

// What may be written at `requested`: the file a link leads to, or the name itself. The
// error is empty when a regular file or nothing is there.
struct Destination
{
    juce::File file;
    bool exists = false;
    struct stat old
    {
    };
    juce::String refusal;
};

Destination destinationOf(const juce::File& requested)
{
    Destination destination;
    destination.file = requested;

    struct stat info
    {
    };
    if (::lstat(pathOf(requested), &info) != 0)
    {
        if (errno != ENOENT)
            destination.refusal = describe(errno);
        return destination;
    }

    if (S_ISLNK(info.st_mode))
    {
        // A link stays, and the file it names is updated.
        char* real = ::realpath(pathOf(requested), nullptr);
        if (real == nullptr)
        {
            destination.refusal = "it is a link to nothing that exists.";
            return destination;
        }
        destination.file = juce::File(juce::CharPointer_UTF8(real));
        std::free(real);
        if (::lstat(pathOf(destination.file), &info) != 0)
        {
            destination.refusal = describe(errno);
            return destination;
        }
    }

    destination.exists = true;
    destination.old = info;
    if (S_ISDIR(info.st_mode))
        destination.refusal = "it is a folder.";
    else if (!S_ISREG(info.st_mode))
        destination.refusal = "it is not a regular file (a device, a FIFO or a socket).";
    // Replacing by rename needs only the folder's permission; the file's own is honoured
    // as a write in place would honour it.
    else if ((info.st_mode & 0222) == 0 || ::access(pathOf(destination.file), W_OK) != 0)
        destination.refusal = "it is read-only.";
    return destination;
}

// ".<name><marker>", the name cut short where the whole would be too long for a folder
// entry. Every temporary file of one target starts with it.
juce::String temporaryPrefixFor(const juce::File& target)
{
    constexpr size_t randomPart = 16;
    auto name = target.getFileName();
    const auto fixed = std::strlen(CheckedFileWriter::temporaryMarker) + 1 + randomPart;
    while (name.isNotEmpty() && name.getNumBytesAsUTF8() + fixed > longestName)
        name = name.dropLastCharacters(1);
    return "." + name + CheckedFileWriter::temporaryMarker;
}

// Removes temporary files of this target that no live writer holds: each writer keeps an
// exclusive lock on its temporary file from before it writes until it is renamed or
// removed, and the lock goes with the process that held it.
void removeLeftTemporaries(const juce::File& folder, const juce::String& prefix)
{
    DIR* listing = ::opendir(pathOf(folder));
    if (listing == nullptr)
        return;

    const auto prefixBytes = prefix.toStdString();
    juce::StringArray left;
    while (const auto* entry = ::readdir(listing))
        if (std::strncmp(entry->d_name, prefixBytes.c_str(), prefixBytes.size()) == 0)
            left.add(juce::CharPointer_UTF8(entry->d_name));
    ::closedir(listing);

    for (const auto& name : left)
    {
        const auto path = folder.getChildFile(name).getFullPathName();
        // Opening is itself an act on a device or a FIFO (a tape rewinds, a writer
        // waiting at a FIFO goes on): only a regular file is opened.
        struct stat named
        {
        };
        if (::lstat(path.toRawUTF8(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        // The name is checked again under the lock: the writer that held it may have
        // renamed it over its target, and the lock then came with the target.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(path.toRawUTF8(), fd))
            ::unlink(path.toRawUTF8());
        ::close(fd);
    }
}

// write(), or the fault a test asked for once `written` bytes are in the file.
ssize_t writeSome(int fd, const char* data, size_t size, juce::int64 written)
{
    const auto failAfter = faultAfterBytes.load();
    if (failAfter >= 0)
    {
        const auto room = failAfter - written;
        const auto kind = faultKind.load();
        // A short write stores what fits and fails at the next call; the other faults fail
        // the call that would cross the byte, storing nothing of it.
        const bool shortWrite = kind == CheckedFileWriter::Fault::shortWrite;
        const bool failsAWrite = shortWrite || kind == CheckedFileWriter::Fault::noSpace ||
                                 kind == CheckedFileWriter::Fault::ioError;
        if (failsAWrite && (room <= 0 || (!shortWrite && static_cast<juce::int64>(size) > room)))
        {
            errno = kind == CheckedFileWriter::Fault::ioError ? EIO : ENOSPC;
            return -1;
        }
        if (shortWrite && static_cast<juce::int64>(size) > room)
            size = static_cast<size_t>(room);
    }
    return ::write(fd, data, size);
}

// The temporary file as a stream: every write goes to the disk at once and is checked to
// its last byte; the first failure is kept, and every later write fails.
class TemporaryStream final : public juce::OutputStream
{
public:
    explicit TemporaryStream(int fileDescriptor) : fd(fileDescriptor) {}

    void flush() override {}

    bool setPosition(juce::int64 newPosition) override
    {
        if (error.isNotEmpty())
            return false;
        if (::lseek(fd, static_cast<off_t>(newPosition), SEEK_SET) < 0)
        {
            error = describe(errno);
            return false;
        }
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write(const void* data, size_t size) override
    {
        if (error.isNotEmpty())
            return false;
        const auto* bytes = static_cast<const char*>(data);
        for (size_t done = 0; done < size;)
        {
            const auto got = writeSome(fd, bytes + done, size - done, written);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                error = describe(errno);
                return false;
            }
            if (got == 0)
            {
                error = "the disk took no more bytes.";
                return false;
            }
            done += static_cast<size_t>(got);
            written += got;
            position += got;
        }
        return true;
    }

    // Why the file is not whole, or empty.
    juce::String error;
    juce::int64 written = 0;

private:
    const int fd;
    juce::int64 position = 0;
};

// A new, locked temporary file beside the target, or why there is none.
struct Temporary
{
    juce::File file;
    int fd = -1;
    juce::String error;
};

Temporary createTemporary(const Destination& destination, const juce::String& prefix)
{
    const auto folder = destination.file.getParentDirectory();
    Temporary temporary;
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt)
    {
        temporary.file = folder.getChildFile(
            prefix +
            juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()).paddedLeft('0', 16));
        // Only the owner may read it while it is being written; it gets the old file's
        // permissions before it takes its place.
        const int fd = ::open(pathOf(temporary.file), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              destination.exists ? 0600 : 0666);
        if (fd < 0)
        {
            if (errno == EEXIST || errno == EINTR)
                continue;
            temporary.error = describe(errno);
            return temporary;
        }
        // Another save's clean-up may take the file between its creation and this lock:
        // then it is no longer ours to write, and another name is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(pathOf(temporary.file), fd))
        {
            temporary.fd = fd;
            return temporary;
        }
        if (stillNamed(pathOf(temporary.file), fd))
            ::unlink(pathOf(temporary.file));
        ::close(fd);
    }
    temporary.error = "no temporary name was free.";
    return temporary;
}

// The old file's owner, as far as this process may give it away (else its group), and its
// permissions, without set-user and set-group bits. The permissions must carry over: the
// temporary file is readable by its owner alone, and would take the old one's place so.
// Why not, or empty.
juce::String keepPermissions(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (faultAsked(CheckedFileWriter::Fault::permissionsError))
        return "its permissions could not be kept: " + describe(EPERM);
    if (::fchmod(fd, old.st_mode & 0777) != 0)
        return "its permissions could not be kept: " + describe(errno);
    return {};
}

// Why the folder could not be flushed to the disk, or empty.
juce::String syncFolder(const juce::File& folder)
{
    if (faultAsked(CheckedFileWriter::Fault::folderSyncError))
        return describe(EIO);
    const int fd = ::open(pathOf(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return describe(errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return synced ? juce::String() : describe(error);
}

// Takes a free name only while it is still free (Linux's exclusive rename): false, with
// errno EEXIST, when something came to the name since it was checked. Without that rename
// (EINVAL, ENOSYS on some file systems) the plain rename is used.
bool renameToAFreeName(const juce::File& temporary, const juce::File& target)
{
    if (::renameat2(AT_FDCWD, pathOf(temporary), AT_FDCWD, pathOf(target), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::rename(pathOf(temporary), pathOf(target)) == 0;
}

CheckedFileWriter::Outcome writeFailure(const juce::File& target, const juce::String& why)
{
    return {saveFailure(target, why), why};
}
} // namespace

void CheckedFileWriter::forTestsFailAfter(juce::int64 bytes, Fault fault) noexcept
{
    faultKind = fault;
    faultAfterBytes = bytes;
}

CheckedFileWriter::Outcome CheckedFileWriter::write(const juce::File& requested, const Producer& produce)
{
    if (requested == juce::File())
        return {juce::Result::fail("No file was named."), "no file was named."};

    const auto destination = destinationOf(requested);
    const auto& target = destination.file;
    if (destination.refusal.isNotEmpty())
        return writeFailure(requested, destination.refusal);

    const auto prefix = temporaryPrefixFor(target);
    removeLeftTemporaries(target.getParentDirectory(), prefix);

    const auto temporary = createTemporary(destination, prefix);
    if (temporary.fd < 0)
        return writeFailure(target, temporary.error);
    const int slot = announceTemporary(temporary.file);

    const auto abandon = [&](const juce::String& why)
    {
        ::unlink(pathOf(temporary.file));
        ::close(temporary.fd);
        forgetTemporary(slot);
        return writeFailure(target, why);
    };

    if (destination.exists)
        if (const auto why = keepPermissions(temporary.fd, destination.old); why.isNotEmpty())
            return abandon(why);

    TemporaryStream stream(temporary.fd);
    const auto produced = produce(stream);
    if (stream.error.isNotEmpty())
        return abandon(stream.error);
    if (produced.failed())
        return abandon(produced.getErrorMessage());

    const auto failAfter = faultAfterBytes.load();
    if (failAfter >= 0 && faultKind.load() == Fault::syncError && stream.written >= failAfter)
        return abandon(describe(EIO));
    if (::fsync(temporary.fd) != 0)
        return abandon(describe(errno));

    // What is at the name may have changed while the file was written: the rename must
    // still replace only a regular file or a free name.
    auto now = destinationOf(target);
    if (now.refusal.isNotEmpty())
        return abandon(now.refusal);

    {
        const std::lock_guard<std::mutex> lock(beforeRenameLock);
        if (beforeRename)
            beforeRename();
    }
    // A name found free is taken only while it is free; whatever came there since is
    // checked as before (another save's new file may be replaced, a FIFO may not). Over a
    // regular file Linux has no rename that replaces only a regular file: what comes
    // there between the check and the rename is replaced (README, "How files are saved").
    bool renamed = !now.exists && renameToAFreeName(temporary.file, target);
    if (!renamed && !now.exists && errno != EEXIST)
        return abandon(describe(errno));
    if (!renamed && !now.exists)
        if (now = destinationOf(target); now.refusal.isNotEmpty())
            return abandon(now.refusal);
    // What is replaced is what the last check found: a link is followed to its file, which
    // lends the new file its permissions when it is not the file found at the start.
    const auto& placed = now.file;
    if (!renamed)
    {
        if (!sameFolder(placed, temporary.file))
            return abandon("a link to another folder came to its name while it was written.");
        if (!destination.exists || !sameFile(now.old, destination.old))
            if (const auto why = keepPermissions(temporary.fd, now.old); why.isNotEmpty())
                return abandon(why);
        if (::rename(pathOf(temporary.file), pathOf(placed)) != 0)
            return abandon(describe(errno));
    }
    ::close(temporary.fd);
    forgetTemporary(slot);

    // The rename reaches the disk only with the folder: until then a crash may undo it.
    if (const auto why = syncFolder(placed.getParentDirectory()); why.isNotEmpty())
    {
        const auto inPlace = "the new file took its place, but a crash could still undo that: its folder "
                             "could not be flushed to the disk: " +
                             why;
        return {saveFailure(placed, inPlace), inPlace, true};
    }
    return {juce::Result::ok(), {}};
}

CheckedFileWriter::Outcome CheckedFileWriter::writeToPipe(int fd, const juce::String& name,
                                                          const Producer& produce)
{
    const auto pipeFailure = [&](const juce::String& why) -> Outcome {
        return {juce::Result::fail(name + " could not be written: " + why), why};
    };

    TemporaryStream stream(fd);
    const auto produced = produce(stream);
    if (stream.error.isNotEmpty())
        return pipeFailure(stream.error);
    if (produced.failed())
        return pipeFailure(produced.getErrorMessage());
    return {juce::Result::ok(), {}};
}

bool CheckedFileWriter::createEmptyIfFree(const juce::File& file)
{
    const int fd = ::open(pathOf(file), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

juce::File CheckedFileWriter::setAside(const juce::File& file, const juce::String& suffix)
{
    const auto first = file.getSiblingFile(file.getFileName() + suffix);
    for (int number = 1; number <= setAsideNames; ++number)
    {
        const auto aside =
            number == 1 ? first : file.getSiblingFile(file.getFileName() + juce::String(number) + suffix);
        if (::renameat2(AT_FDCWD, pathOf(file), AT_FDCWD, pathOf(aside), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        // A file system without the exclusive rename: the name is taken when nothing is
        // there, a link to nothing included.
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        struct stat info
        {
        };
        if (::lstat(pathOf(aside), &info) == 0 || errno != ENOENT)
            continue;
        return ::rename(pathOf(file), pathOf(aside)) == 0 ? aside : juce::File();
    }
    return {};
}

void CheckedFileWriter::removeTemporariesOnQuitSignals()
{
    struct sigaction handler
    {
    };
    handler.sa_handler = removeTemporariesAndQuit;
    sigemptyset(&handler.sa_mask);
    // Either signal arriving during the other's handler waits; the first one ends the program.
    sigaddset(&handler.sa_mask, SIGINT);
    sigaddset(&handler.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &handler, nullptr);
    ::sigaction(SIGTERM, &handler, nullptr);
}

void CheckedFileWriter::forTestsBeforeRename(std::function<void()> action)
{
    const std::lock_guard<std::mutex> lock(beforeRenameLock);
    beforeRename = std::move(action);
}

CheckedFileWriter::Outcome CheckedFileWriter::write(const juce::File& target, const void* data,
                                                    size_t sizeInBytes)
{
    return write(target,
                 [&](juce::OutputStream& out)
                 {
                     out.write(data, sizeInBytes);
                     return juce::Result::ok();
                 });
}

CheckedFileWriter::Outcome CheckedFileWriter::write(const juce::File& target, const juce::MemoryBlock& bytes)
{
    return write(target, bytes.getData(), bytes.getSize());
}

CheckedFileWriter::Outcome CheckedFileWriter::write(const juce::File& target, const juce::XmlElement& element,
                                                    const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream text;
    element.writeTo(text, format);
    // Nothing is written that our reader would refuse: a settings file near the reader's
    // limits that grew by a key would be set aside at the next start, with every key it
    // held. (The reader's own pass decides: its limits are counted on what it builds.)
    if (parseXmlBytesSafely(text.getData(), text.getDataSize()) == nullptr)
        return writeFailure(
            target,
            "it would be more than our programs read back (too large, too deep or too many entries).");
    return write(target, text.getData(), text.getDataSize());
}
} // namespace vortel
