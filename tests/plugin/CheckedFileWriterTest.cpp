// The one checked writer: a failure at any byte keeps the old file and says why, only a
// regular file or a free name is replaced, the old file's permissions and owner carry over,
// and temporary files left by a killed save are cleared without touching a live one.
#include "boundary/CheckedFileWriter.h"
#include "support/FileWriteFaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
using vortel::CheckedFileWriter;
using Fault = CheckedFileWriter::Fault;

// Makes the checked writer fail from a chosen byte for the life of the object.
class ScopedWriteFault final
{
public:
    ScopedWriteFault(juce::int64 bytes, Fault fault) { CheckedFileWriter::forTestsFailAfter(bytes, fault); }
    ~ScopedWriteFault() { CheckedFileWriter::forTestsFailAfter(-1); }
};

class CheckedFileWriterFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::StringArray namesInFolder() const { return ravo::test::namesIn(folder); }

    // Bytes as a string, which compares empty ones safely: the framework's comparison of two
    // empty blocks hands memcmp a null pointer.
    static std::string stringOf(const juce::MemoryBlock& bytes)
    {
        return bytes.isEmpty() ? std::string()
                               : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
    }

    // A regular file's bytes; nothing for anything else (reading a FIFO would wait).
    static std::string bytesOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        struct stat info
        {
        };
        if (::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode))
            file.loadFileAsData(bytes);
        return stringOf(bytes);
    }

    static juce::MemoryBlock text(const juce::String& value)
    {
        return {value.toRawUTF8(), value.getNumBytesAsUTF8()};
    }

    static struct stat statusOf(const juce::File& file)
    {
        struct stat info
        {
        };
        ::lstat(file.getFullPathName().toRawUTF8(), &info);
        return info;
    }

    const juce::File folder{
        juce::File(ravo::test::testHome()).getChildFile("writer-" + juce::Uuid().toDashedString())};
    const juce::MemoryBlock newBytes = text(juce::String::repeatedString("new bytes, ", 500));
};

struct FaultCase
{
    const char* name;
    Fault fault;
    juce::int64 afterBytes;
    bool oldFileThere;
    const char* reason;

    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class CheckedFileWriterFaults : public CheckedFileWriterFiles, public ::testing::WithParamInterface<FaultCase>
{
};

// The write fails part-way in each way a disk fails; the old file (or the free name) is
// as it was, nothing is left beside it, the result names the file and the cause, and the
// same write goes through once the disk takes bytes again.
TEST_P(CheckedFileWriterFaults, KeepTheOldFileByteForByteAndSayWhy)
{
    const auto& c = GetParam();
    const auto target = folder.getChildFile("settings.xml");
    const auto oldBytes = text("old contents\r\n");
    if (c.oldFileThere)
        ASSERT_TRUE(target.replaceWithData(oldBytes.getData(), oldBytes.getSize()));
    const auto before = namesInFolder();

    CheckedFileWriter::Outcome result{juce::Result::ok(), {}};
    {
        const ScopedWriteFault fault(c.afterBytes, c.fault);
        result = CheckedFileWriter::write(target, newBytes);
    }

    ASSERT_TRUE(result.failed());
    EXPECT_FALSE(result.inPlace);
    EXPECT_TRUE(result.getErrorMessage().contains(target.getFullPathName())) << result.getErrorMessage();
    EXPECT_TRUE(result.getErrorMessage().contains(c.reason)) << result.getErrorMessage();
    EXPECT_EQ(namesInFolder(), before);
    if (c.oldFileThere)
        EXPECT_EQ(bytesOf(target), stringOf(oldBytes));
    else
        EXPECT_FALSE(target.exists());

    ASSERT_TRUE(CheckedFileWriter::write(target, newBytes).wasOk());
    EXPECT_EQ(bytesOf(target), stringOf(newBytes));
}

INSTANTIATE_TEST_SUITE_P(
    CheckedFileWriter, CheckedFileWriterFaults,
    ::testing::Values(FaultCase{"ShortWriteOverAFile", Fault::shortWrite, 100, true, "No space left"},
                      FaultCase{"ShortWriteAtAFreeName", Fault::shortWrite, 4097, false, "No space left"},
                      FaultCase{"NoSpaceAtTheFirstByte", Fault::noSpace, 0, true, "No space left"},
                      FaultCase{"NoSpaceNearTheEnd", Fault::noSpace, 5000, true, "No space left"},
                      FaultCase{"IoErrorOverAFile", Fault::ioError, 100, true, "Input/output error"},
                      FaultCase{"IoErrorAtAFreeName", Fault::ioError, 0, false, "Input/output error"},
                      FaultCase{"SyncErrorAfterEveryByte", Fault::syncError, 0, true, "Input/output error"},
                      FaultCase{"PermissionsNotKept", Fault::permissionsError, 0, true,
                                "its permissions could not be kept: Operation not permitted"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a regular file that may be written, or a free name, is replaced; a link is followed
// to the file it names and stays a link. Anything else is refused at once (a FIFO without
// waiting for a reader), stays as it was, and nothing is left beside it.
TEST_F(CheckedFileWriterFiles, ReplacesOnlyAWritableRegularFileOrAFreeName)
{
    const auto elsewhere = folder.getChildFile("elsewhere.txt");
    ASSERT_TRUE(elsewhere.replaceWithText("elsewhere"));
    const auto link = [](const juce::String& target, const juce::File& at)
    { return ::symlink(target.toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0; };

    const struct
    {
        const char* name;
        std::function<bool(const juce::File&)> make;
        const char* refusal; // empty when the write goes through
    } cases[] = {
        {"free", [](const juce::File&) { return true; }, ""},
        {"regular", [](const juce::File& f) { return f.replaceWithText("old"); }, ""},
        {"linkToAFile", [&](const juce::File& f) { return link(elsewhere.getFullPathName(), f); }, ""},
        {"folder", [](const juce::File& f) { return f.createDirectory().wasOk(); }, "it is a folder"},
        {"fifo", [](const juce::File& f) { return ::mkfifo(f.getFullPathName().toRawUTF8(), 0600) == 0; },
         "not a regular file"},
        {"linkToADevice", [&](const juce::File& f) { return link("/dev/null", f); }, "not a regular file"},
        {"linkToNothing",
         [&](const juce::File& f) { return link(folder.getChildFile("gone").getFullPathName(), f); },
         "link to nothing"},
        {"readOnly",
         [](const juce::File& f)
         { return f.replaceWithText("old") && ::chmod(f.getFullPathName().toRawUTF8(), 0444) == 0; },
         "read-only"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto target = folder.getChildFile(c.name);
        ASSERT_TRUE(c.make(target));
        const auto before = statusOf(target);
        const auto oldBytes = bytesOf(target);
        const auto namesBefore = namesInFolder();

        const auto result = CheckedFileWriter::write(target, newBytes);

        if (juce::String(c.refusal).isEmpty())
        {
            ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ(bytesOf(target), stringOf(newBytes));
            if (S_ISLNK(before.st_mode))
                EXPECT_TRUE(S_ISLNK(statusOf(target).st_mode)) << "the link stays a link";
            continue;
        }
        EXPECT_TRUE(result.getErrorMessage().contains(c.refusal)) << result.getErrorMessage();
        const auto after = statusOf(target);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(bytesOf(target), oldBytes);
        EXPECT_EQ(namesInFolder(), namesBefore);
    }
    EXPECT_EQ(bytesOf(elsewhere), stringOf(newBytes)) << "the linked file took the new bytes";
    struct stat device
    {
    };
    ASSERT_EQ(::stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// What lies at the name may change while the bytes are written: the rename is checked
// again, and a FIFO put there meanwhile is kept.
TEST_F(CheckedFileWriterFiles, ChecksTheNameAgainBeforeTheRename)
{
    const auto target = folder.getChildFile("state.bin");
    ASSERT_TRUE(target.replaceWithText("old"));

    const auto result = CheckedFileWriter::write(target,
                                                 [&](juce::OutputStream& out)
                                                 {
                                                     out.write(newBytes.getData(), newBytes.getSize());
                                                     target.deleteFile();
                                                     ::mkfifo(target.getFullPathName().toRawUTF8(), 0600);
                                                     return juce::Result::ok();
                                                 });

    EXPECT_TRUE(result.getErrorMessage().contains("not a regular file")) << result.getErrorMessage();
    EXPECT_TRUE(S_ISFIFO(statusOf(target).st_mode));
    EXPECT_EQ(namesInFolder(), juce::StringArray("state.bin"));
}

// A name found free is taken only while it is free: what came there after the last check
// and before the rename is checked as before the write, and only a regular file (another
// save's new file) is replaced.
TEST_F(CheckedFileWriterFiles, TakesAFreeNameOnlyWhileItIsFree)
{
    const auto path = [](const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
    const struct
    {
        const char* name;
        std::function<bool(const juce::File&)> make;
        mode_t kind;
        const char* refusal; // empty when the write goes through
    } cases[] = {
        {"fifo", [&](const juce::File& f) { return ::mkfifo(path(f), 0600) == 0; }, S_IFIFO,
         "not a regular file"},
        {"linkToNothing", [&](const juce::File& f) { return ::symlink("/nowhere/at/all", path(f)) == 0; },
         S_IFLNK, "link to nothing"},
        {"folder", [](const juce::File& f) { return f.createDirectory().wasOk(); }, S_IFDIR,
         "it is a folder"},
        {"anotherSave",
         [&](const juce::File& f)
         { return f.replaceWithText("another save") && ::chmod(path(f), 0640) == 0; },
         S_IFREG, ""},
        // The link stays, and the file it leads to takes the new bytes.
        {"linkToAFile",
         [&](const juce::File& f)
         {
             const auto linked = f.getSiblingFile("linked.data");
             return linked.replaceWithText("linked") && ::chmod(path(linked), 0640) == 0 &&
                    ::symlink(path(linked), path(f)) == 0;
         },
         S_IFLNK, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto target = folder.getChildFile(juce::String(c.name) + ".qns");
        bool made = false;
        CheckedFileWriter::forTestsBeforeRename([&] { made = c.make(target); });
        const auto result = CheckedFileWriter::write(target, newBytes);
        CheckedFileWriter::forTestsBeforeRename({});
        ASSERT_TRUE(made);

        EXPECT_EQ(statusOf(target).st_mode & S_IFMT, c.kind);
        EXPECT_FALSE(namesInFolder().joinIntoString("/").contains(CheckedFileWriter::temporaryMarker))
            << "no temporary file is left";
        if (juce::String(c.refusal).isEmpty())
        {
            EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ(bytesOf(target), stringOf(newBytes));
            struct stat replaced
            {
            };
            ASSERT_EQ(::stat(path(target), &replaced), 0);
            EXPECT_EQ(replaced.st_mode & 0777, 0640u) << "the file found there lends its permissions";
            continue;
        }
        EXPECT_TRUE(result.getErrorMessage().contains(c.refusal)) << result.getErrorMessage();
    }
}

// The rename is on the disk only once the folder is: when that flush fails, the save is
// not reported as done, and the message says the new file is in place.
TEST_F(CheckedFileWriterFiles, ReportsAFolderThatCouldNotBeFlushedAfterTheRename)
{
    const auto target = folder.getChildFile("RAVO.qns");
    ASSERT_TRUE(target.replaceWithText("old"));

    CheckedFileWriter::Outcome result{juce::Result::ok(), {}};
    {
        const ScopedWriteFault fault(0, Fault::folderSyncError);
        result = CheckedFileWriter::write(target, newBytes);
    }
    ASSERT_TRUE(result.failed());
    EXPECT_TRUE(
        result.getErrorMessage().startsWith("\"" + target.getFullPathName() + "\" could not be written: "))
        << result.getErrorMessage();
    EXPECT_TRUE(result.inPlace);
    EXPECT_TRUE(result.cause.contains("took its place")) << result.cause;
    EXPECT_TRUE(result.cause.contains("could not be flushed to the disk: Input/output error"))
        << result.cause;
    EXPECT_EQ(bytesOf(target), stringOf(newBytes));
    EXPECT_EQ(namesInFolder(), juce::StringArray("RAVO.qns"));
}

// The cause comes apart from the file's name, whatever that name holds.
TEST_F(CheckedFileWriterFiles, GivesTheCauseApartFromTheName)
{
    const auto sounds = folder.getChildFile("Sounds: live \"x\": y");
    ASSERT_TRUE(sounds.createDirectory());
    const auto target = sounds.getChildFile("Lead: one.qnp");
    ASSERT_TRUE(target.replaceWithText("old"));
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0444), 0);

    const auto result = CheckedFileWriter::write(target, newBytes);
    EXPECT_EQ(result.cause, "it is read-only.");
    EXPECT_EQ(result.getErrorMessage(),
              "\"" + target.getFullPathName() + "\" could not be written: it is read-only.");
    ::chmod(target.getFullPathName().toRawUTF8(), 0644);
    EXPECT_TRUE(CheckedFileWriter::write(target, newBytes).cause.isEmpty());
}

// A refused file is set aside at the first name where nothing is, a link to nothing
// included, and whatever holds the names before it stays as it was.
TEST_F(CheckedFileWriterFiles, SetsAsideAtTheFirstNameWhereNothingIs)
{
    const auto file = folder.getChildFile("Quenlor.qns");
    const auto aside = [&](const char* name) { return folder.getChildFile(name); };
    ASSERT_TRUE(aside("Quenlor.qns.damaged").replaceWithText("an earlier one"));
    ASSERT_EQ(::symlink("/nowhere/at/all", aside("Quenlor.qns2.damaged").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE(aside("Quenlor.qns3.damaged").createDirectory());
    ASSERT_TRUE(file.replaceWithText("damaged"));

    EXPECT_EQ(CheckedFileWriter::setAside(file, ".damaged"), aside("Quenlor.qns4.damaged"));
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(bytesOf(aside("Quenlor.qns4.damaged")), "damaged");
    EXPECT_EQ(bytesOf(aside("Quenlor.qns.damaged")), "an earlier one");
    EXPECT_TRUE(S_ISLNK(statusOf(aside("Quenlor.qns2.damaged")).st_mode));
    EXPECT_TRUE(aside("Quenlor.qns3.damaged").isDirectory());
}

// An empty file is made only at a free name: never through a link (to nothing or to a
// file), and never over what is there.
TEST_F(CheckedFileWriterFiles, CreatesAnEmptyFileOnlyAtAFreeName)
{
    const auto elsewhere = folder.getChildFile("elsewhere");
    const auto dangling = folder.getChildFile("dangling.qns");
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), dangling.getFullPathName().toRawUTF8()), 0);
    const auto kept = folder.getChildFile("kept.qns");
    ASSERT_TRUE(kept.replaceWithText("kept"));

    EXPECT_FALSE(CheckedFileWriter::createEmptyIfFree(dangling));
    EXPECT_FALSE(elsewhere.exists());
    EXPECT_FALSE(CheckedFileWriter::createEmptyIfFree(kept));
    EXPECT_EQ(bytesOf(kept), "kept");
    const auto fresh = folder.getChildFile("fresh.qns");
    EXPECT_TRUE(CheckedFileWriter::createEmptyIfFree(fresh));
    EXPECT_TRUE(fresh.existsAsFile());
    EXPECT_EQ(fresh.getSize(), 0);
}

// The replaced file keeps its mode and owner; a new one gets the usual mode for new files.
TEST_F(CheckedFileWriterFiles, KeepsTheOldFilesPermissionsAndOwner)
{
    const auto target = folder.getChildFile("shared.qns");
    ASSERT_TRUE(target.replaceWithText("old"));
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0640), 0);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        ASSERT_EQ(::chown(target.getFullPathName().toRawUTF8(), 4321, 4322), 0);

    ASSERT_TRUE(CheckedFileWriter::write(target, newBytes).wasOk());
    const auto after = statusOf(target);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (asRoot)
    {
        EXPECT_EQ(after.st_uid, 4321u);
        EXPECT_EQ(after.st_gid, 4322u);
    }

    // The process's mask, read without changing it.
    const auto status = juce::File("/proc/self/status").loadFileAsString();
    const auto maskText =
        status.fromFirstOccurrenceOf("Umask:", false, false).trim().upToFirstOccurrenceOf("\n", false, false);
    const auto mask = static_cast<unsigned>(std::stoul(maskText.toStdString(), nullptr, 8));
    const auto fresh = folder.getChildFile("fresh.qns");
    ASSERT_TRUE(CheckedFileWriter::write(fresh, newBytes).wasOk());
    EXPECT_EQ(statusOf(fresh).st_mode & 07777, 0666u & ~mask);
}

// A save killed part-way leaves its temporary file, with no lock on it; the next save of
// the same file removes it. One that a writer still holds locked, and those of another
// file, are left alone.
TEST_F(CheckedFileWriterFiles, ClearsTemporariesLeftBehindButNotALiveWritersOne)
{
    const auto target = folder.getChildFile("RAVO.settings");
    const juce::String prefix = ".RAVO.settings" + juce::String(CheckedFileWriter::temporaryMarker);
    const auto left = folder.getChildFile(prefix + "0123456789abcdef");
    const auto live = folder.getChildFile(prefix + "fedcba9876543210");
    const auto otherFiles =
        folder.getChildFile(".RAVO.settingsX" + juce::String(CheckedFileWriter::temporaryMarker) + "00");
    for (const auto& file : {left, live, otherFiles})
        ASSERT_TRUE(file.replaceWithText("part of a save"));

    // Another writer at work: it holds the lock on its temporary file.
    const int liveFd = ::open(live.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(CheckedFileWriter::write(target, newBytes).wasOk());
    ::close(liveFd);

    EXPECT_FALSE(left.exists());
    EXPECT_TRUE(live.existsAsFile());
    EXPECT_TRUE(otherFiles.existsAsFile());
    EXPECT_EQ(bytesOf(target), stringOf(newBytes));
}

// Only a regular file bearing a temporary's name is opened to be cleared: opening a FIFO
// lets a writer waiting at it go on, and opening a device may act on it.
TEST_F(CheckedFileWriterFiles, ClearsOnlyRegularFilesBearingATemporarysName)
{
    const auto target = folder.getChildFile("RAVO.qns");
    const juce::String prefix = ".RAVO.qns" + juce::String(CheckedFileWriter::temporaryMarker);
    const auto path = [](const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
    const struct
    {
        const char* name;
        std::function<bool(const juce::File&)> make;
    } cases[] = {
        {"fifo", [&](const juce::File& f) { return ::mkfifo(path(f), 0600) == 0; }},
        // The system's null device, made here; only root makes device nodes.
        {"device", [&](const juce::File& f) { return ::mknod(path(f), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto entry =
            folder.getChildFile(prefix + "000000000000000" + juce::String(c.name).substring(0, 1));
        if (!c.make(entry))
        {
            EXPECT_STREQ(c.name, "device") << "could not make " << c.name;
            continue;
        }
        const auto kind = statusOf(entry).st_mode & S_IFMT;
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, path(entry), IN_OPEN), 0);

        ASSERT_TRUE(CheckedFileWriter::write(target, newBytes).wasOk());

        // The events of a call are queued before it returns.
        char events[4096];
        const auto got = ::read(watch, events, sizeof(events));
        EXPECT_TRUE(got < 0 && errno == EAGAIN) << "the " << c.name << " was opened";
        ::close(watch);
        EXPECT_EQ(statusOf(entry).st_mode & S_IFMT, kind) << "the " << c.name << " is still there";
    }
}

// The longest name a folder may hold still gets a temporary name beside it.
TEST_F(CheckedFileWriterFiles, WritesAFileWithTheLongestNameAllowed)
{
    const auto target = folder.getChildFile(juce::String::repeatedString("n", 251) + ".qnp");
    const auto result = CheckedFileWriter::write(target, newBytes);
    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ(bytesOf(target), stringOf(newBytes));
    EXPECT_EQ(namesInFolder().size(), 1);
}

// Output written as a stream may seek back to complete a header; a failure the producer
// returns fails the save with its words and keeps the old file.
TEST_F(CheckedFileWriterFiles, StreamedOutputSeeksBackAndItsOwnFailureKeepsTheOldFile)
{
    const auto target = folder.getChildFile("take.wav");
    ASSERT_TRUE(CheckedFileWriter::write(target,
                                         [](juce::OutputStream& out)
                                         {
                                             out.writeString("HEAD");
                                             out.write("body", 4);
                                             out.setPosition(0);
                                             out.write("head", 4);
                                             return juce::Result::ok();
                                         })
                    .wasOk());
    EXPECT_EQ(bytesOf(target), std::string("head\0body", 9));
    const auto oldBytes = bytesOf(target);

    const auto result = CheckedFileWriter::write(target,
                                                 [](juce::OutputStream& out)
                                                 {
                                                     out.write("half", 4);
                                                     return juce::Result::fail("the audio ran out.");
                                                 });
    EXPECT_TRUE(result.getErrorMessage().endsWith("could not be written: the audio ran out."))
        << result.getErrorMessage();
    EXPECT_EQ(bytesOf(target), oldBytes);
    EXPECT_EQ(namesInFolder(), juce::StringArray("take.wav"));
}
} // namespace
