#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ravo::test
{
// Lowers this process's file size limit, with the signal that a write past it raises
// ignored, so that writes stop part-way as on a full disk: the write that crosses the
// limit stores part of its bytes, the next fails. Root is held to it too.
class ScopedFileSizeLimit final
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        applied = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

    bool applied = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// What this process writes to its standard error while it lives, caught in a file.
class CapturedStandardError final
{
public:
    CapturedStandardError()
    {
        std::fflush(stderr);
        char name[] = "/tmp/ravo-stderr-XXXXXX";
        capture = ::mkstemp(name);
        if (capture >= 0)
            ::unlink(name);
        saved = ::dup(STDERR_FILENO);
        if (capture >= 0 && saved >= 0)
            ::dup2(capture, STDERR_FILENO);
    }

    ~CapturedStandardError()
    {
        restore();
        if (capture >= 0)
            ::close(capture);
    }

    // Ends the capture and returns what was written.
    juce::String text()
    {
        restore();
        std::string bytes;
        if (capture >= 0 && ::lseek(capture, 0, SEEK_SET) == 0)
        {
            char buffer[4096];
            for (ssize_t got; (got = ::read(capture, buffer, sizeof(buffer))) > 0;)
                bytes.append(buffer, static_cast<size_t>(got));
        }
        return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }

    int capture = -1;
    int saved = -1;
};

// The names in a folder, sorted: what a failed save must leave as it found it.
inline juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

// A small tmpfs mounted on a folder (made when it is not there, and to be empty), for a
// real full file system; only root can mount one. Unmounted, and the folder removed, at
// the end.
class ScopedSmallFileSystem final
{
public:
    ScopedSmallFileSystem(const juce::File& folderToMountOn, int kilobytes) : folder(folderToMountOn)
    {
        if (!folder.createDirectory())
        {
            why = "its folder could not be created";
            return;
        }
        const auto options = "size=" + juce::String(kilobytes) + "k";
        if (::mount("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.toRawUTF8()) == 0)
            mounted = true;
        else
            why = "mount(tmpfs) failed: " + juce::String(std::strerror(errno)) +
                  " (it needs root, or CAP_SYS_ADMIN, in a namespace that allows it)";
    }

    ~ScopedSmallFileSystem()
    {
        if (mounted)
            ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        folder.deleteRecursively();
    }

    // Fills the file system with one file until it takes no more, then gives back
    // `bytesLeft` of it (rounded by the file system to its pages). True when it is full.
    bool fillLeaving(size_t bytesLeft)
    {
        const auto path = folder.getChildFile("filler").getFullPathName();
        const int fd = ::open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        off_t size = 0;
        for (ssize_t got; (got = ::write(fd, block.data(), block.size())) > 0;)
            size += got;
        const bool full = errno == ENOSPC;
        const auto kept = size > static_cast<off_t>(bytesLeft) ? size - static_cast<off_t>(bytesLeft) : 0;
        const bool cut = ::ftruncate(fd, kept) == 0;
        ::close(fd);
        return full && cut;
    }

    const juce::File folder;
    bool mounted = false;
    juce::String why;
};

// Points XDG_DATA_HOME at a folder for its lifetime (a small file system's), where the
// maker folder is made.
class ScopedDataHome final
{
public:
    explicit ScopedDataHome(const juce::File& folderToUse) : folder(folderToUse)
    {
        if (const auto* current = std::getenv("XDG_DATA_HOME"))
            previous = current;
        setenv("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedDataHome() { setenv("XDG_DATA_HOME", previous.toRawUTF8(), 1); }

    const juce::File folder;

private:
    juce::String previous;
};
} // namespace ravo::test
