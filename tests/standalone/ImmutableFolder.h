#pragma once

// A folder made immutable for the life of this object: nothing can be added to it, removed
// from it or renamed in it, not even by root, which a read-only mode bit would not stop.
// The flag is cleared again in the destructor, so that the test's temporary home can be
// removed however the test ended. Test thread only.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ravo::test
{
class ImmutableFolder final
{
public:
    explicit ImmutableFolder(const std::string& folderPath) : path(folderPath)
    {
        if (setFlag(true))
            immutable = true;
        else
            refusal = "this file system or user cannot make " + path +
                      " immutable (FS_IOC_SETFLAGS needs CAP_LINUX_IMMUTABLE and a file system such as "
                      "ext4): " +
                      std::strerror(errno);
    }

    ~ImmutableFolder()
    {
        if (immutable)
            setFlag(false);
    }

    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    // Empty when the folder is immutable; otherwise why it could not be made so.
    const std::string& whyNot() const { return refusal; }

private:
    bool setFlag(bool on)
    {
        const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return false;
        // The kernel reads and writes these flags as an int, whatever the request's type says.
        int flags = 0;
        bool ok = ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno;
        ::close(folder);
        errno = error;
        return ok;
    }

    std::string path;
    std::string refusal;
    bool immutable = false;
};
} // namespace ravo::test
