// The notifications reply as bytes: what is not well-formed UTF-8 is dropped before it is
// read as text, so it can never be taken as another encoding, cached and shown; the cache
// reader refuses the same bytes.
#include "core/PluginNotifications.h"
#include "plugin/StateTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ravo::test::ScopedDataFolder;
using vortel::PluginNotifications;

std::string replyWithId(const std::string& id)
{
    return "<?xml version=\"1.0\"?>\n<QN_NEWS latest=\"2.0.0\" id=\"" + id + "\"/>\n";
}

// Hands over a reply with this id and says whether it became the one record, id as sent.
bool takes(PluginNotifications& notifications, const std::string& id, const std::string& before = {})
{
    const auto reply = before + replyWithId(id);
    notifications.acceptReply(reply.data(), reply.size());
    const auto entries = notifications.getEntries();
    return entries.size() == 1 &&
           entries.front().id == juce::String::fromUTF8(id.data(), static_cast<int>(id.size()));
}

TEST(PluginNotificationsReply, BytesThatAreNotUtf8AreNeitherCachedNorRecorded)
{
    ScopedDataFolder data;
    const auto cache = data.makerFolder().getChildFile("Temp/News/RAVO.qnn");
    PluginNotifications notifications("ravo");

    // Well-formed replies are taken, with characters of two to four bytes or a byte order
    // mark; each replaces the last.
    for (const auto* id :
         {"ravo-update-\xc3\xa9", "ravo-update-\xe2\x82\xac", "ravo-update-\xf0\x9f\x8e\xb9"})
        EXPECT_TRUE(takes(notifications, id)) << id;
    EXPECT_TRUE(takes(notifications, "ravo-update-bom", "\xef\xbb\xbf"));
    // A reply of the mark alone is nothing, and nothing past it is read.
    const std::string markAlone = "\xef\xbb\xbf";
    notifications.acceptReply(markAlone.data(), markAlone.size());
    ASSERT_EQ(notifications.getEntries().size(), 1u);
    EXPECT_EQ(notifications.getEntries().front().id, "ravo-update-bom");
    ASSERT_TRUE(takes(notifications, "ravo-update-20"));
    const auto cached = cache.loadFileAsString();
    ASSERT_TRUE(cached.contains("ravo-update-20"));

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"FF FE C3", "\xff\xfe\xc3"},
        {"C0 and C1 never start a character", "\xc0\xaf\xc1\xbf"},
        {"overlong in three bytes", "\xe0\x80\xaf"},
        {"overlong in four bytes", "\xf0\x80\x80\xaf"},
        {"high surrogate", "\xed\xa0\x80"},
        {"low surrogate", "\xed\xbf\xbf"},
        {"above U+10FFFF", "\xf4\x90\x80\x80"},
        {"F5 and above never start a character", "\xf5\x80\x80\x80"},
        {"two-byte character cut short", "\xc3"},
        {"three-byte character cut short", "\xe2\x82"},
        {"four-byte character cut short", "\xf0\x9f\x8e"},
        {"continuation byte alone", "\x80"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto reply = replyWithId("ravo-update-" + c.bytes + "-21");
        notifications.acceptReply(reply.data(), reply.size());
        EXPECT_EQ(cache.loadFileAsString(), cached);
        ASSERT_EQ(notifications.getEntries().size(), 1u);
        EXPECT_EQ(notifications.getEntries().front().id, "ravo-update-20");

        // The same bytes in the cache file give no record.
        ASSERT_TRUE(cache.replaceWithData(reply.data(), reply.size()));
        notifications.parseNotificationsCache();
        EXPECT_TRUE(notifications.getEntries().empty());
        ASSERT_TRUE(takes(notifications, "ravo-update-20"));
    }

    // A whole reply with more after a zero byte is no text either: the text made of it would
    // end at the zero, and be cached cut short.
    const auto withZero = replyWithId("ravo-update-22") + std::string("\0<QN_NEWS/>", 11);
    notifications.acceptReply(withZero.data(), withZero.size());
    EXPECT_EQ(cache.loadFileAsString(), cached);
    ASSERT_EQ(notifications.getEntries().size(), 1u);
    EXPECT_EQ(notifications.getEntries().front().id, "ravo-update-20");
}
} // namespace
