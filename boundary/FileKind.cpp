/*
 * Classifies a path by lstat without following a final link, so a link, even a dangling one,
 * reports as a link; any lstat failure reads as missing.
 */
#include "boundary/FileKind.h"

#include <sys/stat.h>

namespace vortel
{
FileKind fileKindOf(const juce::String& path)
{
    struct stat info
    {
    };
    if (path.isEmpty() || ::lstat(path.toRawUTF8(), &info) != 0)
        return FileKind::missing;
    if (S_ISLNK(info.st_mode))
        return FileKind::link;
    if (S_ISREG(info.st_mode))
        return FileKind::regularFile;
    // FIFOs, sockets and devices all fall through to other.
    return S_ISDIR(info.st_mode) ? FileKind::folder : FileKind::other;
}
} // namespace vortel
