/*
 * Reads a whole regular file into memory only when it fits under a byte cap, with a failure
 * message that quotes the path. The open descriptor is checked with fstat before any read, and a
 * Descriptor closes it on every return. The buffer is always kept one byte beyond what is
 * expected, so a file that grows past the cap is caught.
 */
#include "boundary/CheckedFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vortel
{
namespace
{
// Owns the descriptor so that every early return closes it; -1 means nothing is open.
struct Descriptor final
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

juce::Result failure(const juce::File& file, const juce::String& why)
{
    return juce::Result::fail("\"" + file.getFullPathName() + "\" " + why);
}
} // namespace

juce::Result CheckedFileReader::read(const juce::File& file, size_t maximumBytes, juce::MemoryBlock& bytes)
{
    // Emptied first, so a failure leaves no partial content.
    bytes.reset();
    if (file == juce::File())
        return juce::Result::fail("No file was named.");

    Descriptor descriptor;
    // Retries an open interrupted by a signal; O_NONBLOCK keeps a FIFO with no writer from holding
    // the thread.
    do
        descriptor.fd =
            ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (descriptor.fd < 0 && errno == EINTR);
    if (descriptor.fd < 0)
        return failure(file, "cannot be opened: " + juce::String(std::strerror(errno)) + ".");

    struct stat info
    {
    };
    // Checking the open descriptor, not the path, judges the very file that is then read.
    if (::fstat(descriptor.fd, &info) != 0)
        return failure(file, "cannot be examined: " + juce::String(std::strerror(errno)) + ".");
    if (S_ISDIR(info.st_mode))
        return failure(file, "is a folder, not a file.");
    if (!S_ISREG(info.st_mode))
        return failure(file, "is not a regular file.");
    if (info.st_size < 0 || static_cast<juce::uint64>(info.st_size) > maximumBytes)
        return failure(file,
                       "is larger than " + juce::String(static_cast<juce::int64>(maximumBytes)) + " bytes.");

    // Read up to one byte past the cap, so that a file that grew since fstat is caught.
    juce::MemoryBlock read(static_cast<size_t>(info.st_size) + 1);
    size_t total = 0;
    for (;;)
    {
        // Buffer full: with a cap of 100 and st_size 10, eleven bytes read grow it to min(101, 23)
        // = 23, until 101 bytes prove the file too large.
        if (total == read.getSize())
        {
            if (total > maximumBytes)
                return failure(file, "is larger than " +
                                         juce::String(static_cast<juce::int64>(maximumBytes)) + " bytes.");
            read.setSize(juce::jmin(maximumBytes + 1, total * 2 + 1));
        }
        const auto got =
            ::read(descriptor.fd, static_cast<char*>(read.getData()) + total, read.getSize() - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return failure(file, "cannot be read: " + juce::String(std::strerror(errno)) + ".");
        }
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    // A final read may have filled the one spare byte.
    if (total > maximumBytes)
        return failure(file,
                       "is larger than " + juce::String(static_cast<juce::int64>(maximumBytes)) + " bytes.");

    read.setSize(total);
    bytes.swapWith(read);
    return juce::Result::ok();
}
} // namespace vortel
