/*
 * Checks that CheckedFileReader::read refuses a FIFO, a link to /dev/zero, a folder, a sparse file
 * of 100 GiB and a file one byte over the cap, and that it reads a regular file of exactly the cap
 * whole, either directly or through a symbolic link. Each refused case is built fresh by make in
 * its own hidden folder, so no case sees another's leftovers. The output block is seeded with
 * three bytes, which shows that a refusal empties it rather than leaving the old contents.
 */
#include "boundary/CheckedFileReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Owns one fresh folder. The temporary file only supplies an unused hidden name: that name is made
// a directory when the object is built, and it is removed with all it holds when the object is
// destroyed.
struct Folder
{
    juce::TemporaryFile holder{"", juce::TemporaryFile::useHiddenFile};
    juce::File folder = holder.getFile();
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
};

// What a path names, made fresh in the folder; returns the path to read.
enum class Kind
{
    fifo,
    linkToDevZero,
    folder,
    sparseHuge,
    overCapByOne
};

juce::File make(const juce::File& folder, Kind kind)
{
    const auto file = folder.getChildFile("input");
    switch (kind)
    {
    case Kind::fifo:
        EXPECT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
        break;
    case Kind::linkToDevZero:
        EXPECT_TRUE(juce::File("/dev/zero").createSymbolicLink(file, true));
        break;
    case Kind::folder:
        EXPECT_TRUE(file.createDirectory());
        break;
    case Kind::sparseHuge:
    {
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);
        EXPECT_GE(fd, 0);
        // Sets a length of 100 GiB with no data written, so the reported size alone must lead to
        // the refusal.
        EXPECT_EQ(::ftruncate(fd, off_t{100} * 1024 * 1024 * 1024), 0);
        ::close(fd);
        break;
    }
    case Kind::overCapByOne:
        // 1025 bytes, one over the cap of 1024 that the test passes to read.
        EXPECT_TRUE(file.replaceWithText(juce::String::repeatedString("x", 1025)));
        break;
    }
    return file;
}
} // namespace

// Each of these would block the reading thread or read without limit if it were opened
// and read like a file; each is refused at once, with the path in the message.
TEST(CheckedFileReader, RefusesAnythingButARegularFileWithinItsCap)
{
    for (const auto kind :
         {Kind::fifo, Kind::linkToDevZero, Kind::folder, Kind::sparseHuge, Kind::overCapByOne})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        Folder folder;
        const auto file = make(folder.folder, kind);
        juce::MemoryBlock bytes("old", 3);
        const auto result = vortel::CheckedFileReader::read(file, 1024, bytes);
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));
        EXPECT_EQ(bytes.getSize(), 0u);
    }
}

TEST(CheckedFileReader, ReadsARegularFileWholeUpToItsCapAndThroughALink)
{
    Folder folder;
    const auto file = folder.folder.getChildFile("preset");
    const auto text = juce::String::repeatedString("y", 1024);
    ASSERT_TRUE(file.replaceWithText(text));
    const auto link = folder.folder.getChildFile("link");
    ASSERT_TRUE(file.createSymbolicLink(link, true));

    // The cap is inclusive: 1024 bytes against a cap of 1024 are read whole, both at the file
    // itself and through the link.
    for (const auto& path : {file, link})
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(vortel::CheckedFileReader::read(path, 1024, bytes).wasOk());
        EXPECT_EQ(bytes.toString(), text);
    }

    juce::MemoryBlock bytes;
    EXPECT_TRUE(vortel::CheckedFileReader::read(folder.folder.getChildFile("missing"), 1024, bytes).failed());
    const auto empty = folder.folder.getChildFile("empty");
    ASSERT_TRUE(empty.create().wasOk());
    // An empty regular file succeeds with zero bytes, whereas the missing name above fails.
    EXPECT_TRUE(vortel::CheckedFileReader::read(empty, 1024, bytes).wasOk());
    EXPECT_EQ(bytes.getSize(), 0u);
}
