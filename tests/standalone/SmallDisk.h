#pragma once

// A small memory file system (tmpfs) mounted on a folder for the life of this object, to
// fill as a nearly full disk: writes fail there with "no space" as they would on a real
// disk, short writes included. Mounting needs root (CAP_SYS_ADMIN); where it is refused,
// whyNot() says why and the test skips. Unmounted again in the destructor. Test thread only.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ravo::test
{
class SmallDisk final
{
public:
    // The folder must exist and be empty.
    SmallDisk(const std::string& folderPath, size_t bytes) : path(folderPath)
    {
        const auto options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("ravo-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted = true;
        else
            refusal = "a small tmpfs cannot be mounted on " + path +
                      " here (it needs root, or CAP_SYS_ADMIN): " + std::strerror(errno);
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount2(path.c_str(), MNT_DETACH);
    }

    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the file system is mounted; otherwise why it could not be.
    const std::string& whyNot() const { return refusal; }

    // Fills the file system with a file of its own until no byte more fits, then gives back
    // the given number of bytes (rounded by the file system to whole pages) so that a write
    // of more than those fails part way. True when the disk was filled.
    bool fillLeaving(size_t freeBytes)
    {
        const auto filler = path + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'x');
        off_t size = 0;
        for (;;)
        {
            const auto written = ::write(fd, block.data(), block.size());
            if (written <= 0)
                break;
            size += written;
        }
        const bool full = errno == ENOSPC;
        const bool given =
            ::ftruncate(fd,
                        size > static_cast<off_t>(freeBytes) ? size - static_cast<off_t>(freeBytes) : 0) == 0;
        ::close(fd);
        return full && given;
    }

private:
    std::string path;
    std::string refusal;
    bool mounted = false;
};
} // namespace ravo::test
