// The framework's own file writes, as patched (cmake/patches): a write cut short by a full
// disk is a failure the caller sees, and a replace keeps the old file when its temporary
// file could not be written whole. The disk fills up through this process's file size
// limit, which cuts a write short exactly as a full disk does.
#include "support/FileWriteFaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using ravo::test::ScopedFileSizeLimit;

constexpr rlim_t limitBytes = 4096;

class FrameworkFileWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.createDirectory());
        ASSERT_TRUE(target.replaceWithText(oldText));
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Whatever the failed call left, the folder holds the old file and nothing else.
    void expectOldFileAlone() const
    {
        EXPECT_EQ(target.loadFileAsString(), oldText);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    }

    const juce::File folder{
        juce::File(ravo::test::testHome()).getChildFile("framework-" + juce::Uuid().toDashedString())};
    const juce::File target{folder.getChildFile("kept.xml")};
    const juce::String oldText{"<KEPT value=\"1\"/>"};
    // Larger than the limit, smaller than the stream's buffer: its one write is the flush's.
    const juce::String newText{juce::String::repeatedString("0123456789", 600)};
};

TEST_F(FrameworkFileWrites, StreamReportsAWriteCutShortAtItsFlush)
{
    const auto file = folder.getChildFile("stream.bin");
    juce::Result status = juce::Result::ok();
    {
        const ScopedFileSizeLimit limit(limitBytes);
        ASSERT_TRUE(limit.applied);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        EXPECT_TRUE(out.writeText(newText, false, false, nullptr)) << "held in the buffer so far";
        out.flush();
        status = out.getStatus();
    }
    EXPECT_TRUE(status.failed()) << "the flush stored " << file.getSize() << " of " << newText.length()
                                 << " bytes";
}

TEST_F(FrameworkFileWrites, XmlWriteToAFileKeepsTheOldFileWhenCutShort)
{
    juce::XmlElement element("NEW");
    element.setAttribute("text", newText);
    bool written = true;
    {
        const ScopedFileSizeLimit limit(limitBytes);
        ASSERT_TRUE(limit.applied);
        written = element.writeTo(target);
    }
    EXPECT_FALSE(written);
    expectOldFileAlone();
}

TEST_F(FrameworkFileWrites, ReplaceWithDataKeepsTheOldFileWhenItsTemporaryIsCutShort)
{
    bool replaced = true;
    {
        const ScopedFileSizeLimit limit(limitBytes);
        ASSERT_TRUE(limit.applied);
        replaced = target.replaceWithData(newText.toRawUTF8(), newText.getNumBytesAsUTF8());
    }
    EXPECT_FALSE(replaced);
    expectOldFileAlone();
}

TEST_F(FrameworkFileWrites, ReplaceWithTextKeepsTheOldFileWhenItsTemporaryIsCutShort)
{
    bool replaced = true;
    {
        const ScopedFileSizeLimit limit(limitBytes);
        ASSERT_TRUE(limit.applied);
        replaced = target.replaceWithText(newText);
    }
    EXPECT_FALSE(replaced);
    expectOldFileAlone();
}
} // namespace
