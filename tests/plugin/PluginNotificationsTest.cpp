// The notifications fetcher: the version rule, and the fetch against a server of the
// test's own on the loopback (cache age, refused replies, unread count, a silent server,
// a slow one, the switch). The fetch suites run the fetcher's thread, hence "Threads".
#include "core/PluginNotifications.h"
#include "core/RavoProcessor.h"
#include "plugin/StateTestSupport.h"
#include "support/CallOnItsOwnThread.h"
#include "support/HeldNameLookup.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
using ravo::test::LoopbackHttpServer;
using ravo::test::ScopedDataFolder;
using vortel::PluginNotifications;

TEST(PluginNotifications, VersionsNewerThanTheRunningOne)
{
    struct Case
    {
        const char* candidate;
        bool newer;
    };
    const Case cases[] = {{"1.0.1", true},     {"1.1", true},    {"2", true},      {"1.0.0.1", true},
                          {"1.0", false},      {"1.0.0", false}, {"0.9.9", false}, {"1.0.0b", false},
                          {"1.0.0.0b", false}, {"1.0.1b", true}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(PluginNotifications::isNewerVersion(c.candidate, "1.0.0"), c.newer) << c.candidate;
}

TEST(PluginNotifications, FetchesOnlyWebAddresses)
{
    EXPECT_EQ(PluginNotifications::addressFor("https://news.quenlor.com", "ravo"),
              "https://news.quenlor.com/ravo.qnn");
    EXPECT_EQ(PluginNotifications::addressFor(" http://127.0.0.1:8/a/ ", "ravo"),
              "http://127.0.0.1:8/a/ravo.qnn");
    for (const char* refused : {"off", "file:///etc/", "ftp://news.quenlor.com/", "https://", ""})
        EXPECT_TRUE(PluginNotifications::addressFor(refused, "ravo").isEmpty()) << refused;

    // Nothing configured: the maker's own server, over HTTPS.
    EXPECT_TRUE(juce::String(vortel::GlobalSettings::defaultNotificationsServer).startsWith("https://"));
}

juce::String newsFile(const juce::String& version, const juce::String& id)
{
    return "<?xml version=\"1.0\"?>\n<QN_NEWS latest=\"" + version + "\" id=\"" + id + "\">\n</QN_NEWS>\n";
}

class PluginNotificationsThreads : public ::testing::Test
{
protected:
    ScopedDataFolder data;
    vortel::GlobalSettings store;

    void pointAt(const LoopbackHttpServer& server)
    {
        store.loadGlobal();
        store.setNotificationsServer(server.address());
        store.saveGlobal();
    }

    juce::File cacheFile() const { return data.makerFolder().getChildFile("Temp/News/RAVO.qnn"); }

    void writeCache(const juce::String& text, double ageHours)
    {
        ASSERT_TRUE(cacheFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(cacheFile().replaceWithText(text, false, false, "\n"));
        const auto then = juce::Time::getCurrentTime() - juce::RelativeTime::hours(ageHours);
        ASSERT_TRUE(cacheFile().setLastModificationTime(then));
    }

    static juce::StringArray titlesOf(const PluginNotifications& notifications)
    {
        juce::StringArray titles;
        for (const auto& record : notifications.getEntries())
            titles.add(record.title);
        return titles;
    }

    static bool fetchEnds(PluginNotifications& notifications)
    {
        return notifications.waitForThreadToExit(ravo::test::hungTestLimitMs);
    }
};

TEST_F(PluginNotificationsThreads, FreshCacheIsShownBeforeTheFetchAndStaleOneOnlyAfter)
{
    struct Case
    {
        double ageHours;
        bool shownAtOnce;
    };
    for (const auto& c : {Case{35.0, true}, Case{37.0, false}})
    {
        SCOPED_TRACE(c.ageHours);
        LoopbackHttpServer server(newsFile("2.1.0", "ravo-update-21").toStdString());
        server.holdReplies();
        pointAt(server);
        writeCache(newsFile("1.2.0", "ravo-update-12"), c.ageHours);

        PluginNotifications notifications("ravo");
        notifications.startNotifications();
        EXPECT_EQ(titlesOf(notifications),
                  c.shownAtOnce ? juce::StringArray("New Version Available: v.1.2.0") : juce::StringArray());

        server.release();
        ASSERT_TRUE(fetchEnds(notifications));
        EXPECT_EQ(titlesOf(notifications), juce::StringArray("New Version Available: v.2.1.0"));
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(juce::String(server.lastRequest()).upToFirstOccurrenceOf("\r\n", false, false),
                  "POST /ravo.qnn HTTP/1.1");

        // The accepted reply is the new cache, with Windows line ends.
        EXPECT_EQ(cacheFile().loadFileAsString(), newsFile("2.1.0", "ravo-update-21").replace("\n", "\r\n"));
        const auto record = notifications.getEntries().front();
        EXPECT_EQ(record.text, "Log in to your account to download the new version.");
        EXPECT_EQ(record.link, "https://www.quenlor.com/account/?source=pni");
        EXPECT_EQ(record.id, "ravo-update-21");
    }
}

// An error reply, or one above the size limit (announced or streamed without a length),
// changes neither the cache nor the records, although it would otherwise parse; nor does
// a reply that is not a notifications file, such as a captive portal's sign-in page
// answered with status 200.
TEST_F(PluginNotificationsThreads, RefusedRepliesLeaveCacheAndRecords)
{
    const auto padding = juce::String::repeatedString("x", PluginNotifications::maximumReplyBytes);
    const auto oversized = "<QN_NEWS latest=\"3.0.0\" id=\"big\"><!-- " + padding + " --></QN_NEWS>";
    struct Case
    {
        const char* name;
        juce::String body;
        LoopbackHttpServer::Mode mode;
    };
    const Case cases[] = {
        {"error reply", "<QN_NEWS latest=\"3.0.0\" id=\"x\"><status>error</status></QN_NEWS>",
         LoopbackHttpServer::Mode::answer},
        {"oversized, announced", oversized, LoopbackHttpServer::Mode::answer},
        {"oversized, streamed", oversized, LoopbackHttpServer::Mode::answerUnsized},
        {"portal page",
         "<!DOCTYPE html>\n<html><head><title>Guest Wi-Fi</title></head>\n<body><form action=\"/login\">"
         "<p>Accept the terms to go on.</p></form></body></html>\n",
         LoopbackHttpServer::Mode::answer},
        {"portal page as XHTML", "<html><body><p>Sign in to the network</p></body></html>",
         LoopbackHttpServer::Mode::answer},
        {"plain text", "Please sign in.\n", LoopbackHttpServer::Mode::answerUnsized},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(c.body.toStdString(), c.mode);
        pointAt(server);
        const auto cached = newsFile("1.2.0", "ravo-update-12");
        writeCache(cached, 1.0);

        PluginNotifications notifications("ravo");
        notifications.startNotifications();
        ASSERT_TRUE(fetchEnds(notifications));
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(cacheFile().loadFileAsString(), cached);
        EXPECT_EQ(titlesOf(notifications), juce::StringArray("New Version Available: v.1.2.0"));
    }
}

// The server's "latest" is taken only as a version (digits and points, at most 16
// characters); any other text gives no record, so it can never reach a title.
TEST_F(PluginNotificationsThreads, OnlyAVersionTextFromTheServerMakesARecord)
{
    struct Case
    {
        const char* latest;
        bool shown;
    };
    const Case cases[] = {
        {"2.0.0", true},
        {"1234.5678.9012.3", true}, // 16 characters
        {"1234.5678.9012.34", false},
        {"2.0.0 - visit example.com now", false},
        {"2.0.0-beta", false},
        {"3 ", false},
        {"2,0", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.latest);
        LoopbackHttpServer server(newsFile(c.latest, "ravo-update-20").toStdString());
        pointAt(server);
        writeCache("", 1.0);

        PluginNotifications notifications("ravo");
        notifications.startNotifications();
        ASSERT_TRUE(fetchEnds(notifications));
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(titlesOf(notifications),
                  c.shown ? juce::StringArray(juce::String("New Version Available: v.") + c.latest)
                          : juce::StringArray());
        EXPECT_EQ(notifications.getUnreadCount(), c.shown ? 1 : 0);
    }
}

TEST_F(PluginNotificationsThreads, SameIdRaisesTheUnreadCountOnce)
{
    LoopbackHttpServer server(newsFile("1.3.0", "ravo-update-13").toStdString());
    server.holdReplies();
    pointAt(server);
    writeCache(newsFile("1.3.0", "ravo-update-13"), 2.0);

    PluginNotifications notifications("ravo");
    notifications.startNotifications();
    EXPECT_EQ(notifications.getUnreadCount(), 1);

    // The button clears it; the fetched file carries the same id.
    notifications.setUnreadCount(0);
    server.release();
    ASSERT_TRUE(fetchEnds(notifications));
    EXPECT_EQ(titlesOf(notifications).size(), 1);
    EXPECT_EQ(notifications.getUnreadCount(), 0);

    // The id compares without regard to case; a new id counts again, an id without the
    // marker does not.
    writeCache(newsFile("1.3.0", "RAVO-update-13"), 0.0);
    notifications.parseNotificationsCache();
    EXPECT_EQ(notifications.getUnreadCount(), 0);
    writeCache(newsFile("1.4.0", "ravo-update-14"), 0.0);
    notifications.parseNotificationsCache();
    EXPECT_EQ(notifications.getUnreadCount(), 1);
    notifications.setUnreadCount(0);
    writeCache(newsFile("1.5.0", "ravo-news-15"), 0.0);
    notifications.parseNotificationsCache();
    EXPECT_EQ(notifications.getUnreadCount(), 0);
}

// The server reads the request and stays silent for as long as the test runs: the fetch
// gives up by its own limit (not sooner: no load makes that wait shorter), long before the
// test stops waiting for it.
TEST_F(PluginNotificationsThreads, SilentServerIsAbandonedAfterTheTimeout)
{
    LoopbackHttpServer server("", LoopbackHttpServer::Mode::neverAnswer);
    pointAt(server);

    PluginNotifications notifications("ravo");
    const auto start = std::chrono::steady_clock::now();
    notifications.startNotifications();
    ASSERT_TRUE(server.waitForConnection(ravo::test::hungTestLimitMs));
    ASSERT_TRUE(fetchEnds(notifications)) << "the fetch waited for the silent server";
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(PluginNotifications::connectionTimeoutMs));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(notifications.getEntries().empty());
    EXPECT_EQ(cacheFile().getSize(), 0);
}

// The server keeps sending, slowly enough that the whole reply takes minutes and fast
// enough that the speed rule never ends it, and the fetch has no deadline: left alone, it
// would end only with the reply. Destroying the processor cancels it, which the server sees
// as a reply cut off; a destruction that waited for the fetch would end only after the
// whole reply, however long either takes.
TEST_F(PluginNotificationsThreads, ProcessorIsDestroyedWithoutWaitingForItsFetch)
{
    LoopbackHttpServer server("", LoopbackHttpServer::Mode::trickle);
    pointAt(server);
    struct NoFetchDeadline
    {
        NoFetchDeadline() { PluginNotifications::forTestsSetFetchDeadlineInThisProcess(0); }
        ~NoFetchDeadline()
        {
            PluginNotifications::forTestsSetFetchDeadlineInThisProcess(PluginNotifications::fetchDeadlineMs);
        }
    } const noDeadline;

    auto processor = std::make_unique<RavoProcessor>();
    ASSERT_TRUE(server.waitForConnection(ravo::test::hungTestLimitMs));
    EXPECT_TRUE(processor->getNotifications().isThreadRunning());

    processor.reset();
    EXPECT_EQ(server.completeReplies(), 0) << "the destruction waited for the fetch to take the whole reply";
}

// A name server that never answers holds the lookup of the server's name, on the network
// library's own thread. Destroying the processor must not wait for it: a host deletes
// plug-ins on its own thread, once per instance. The lookup is held until the test lets it
// go, long after the destruction has to be over.
TEST_F(PluginNotificationsThreads, ProcessorIsDestroyedWhileItsNameLookupIsStillHeld)
{
    ravo::test::HeldNameLookup lookup;
    store.loadGlobal();
    store.setNotificationsServer(juce::String("http://") + ravo::test::HeldNameLookup::name + "/");
    store.saveGlobal();

    auto processor = std::make_unique<RavoProcessor>();
    ASSERT_TRUE(lookup.waitUntilHeld(ravo::test::hungTestLimit));

    ravo::test::CallOnItsOwnThread destroying([&] { processor.reset(); });
    EXPECT_TRUE(destroying.endsWithin(ravo::test::hungTestLimit))
        << "the destruction waited for the name lookup";
    EXPECT_TRUE(lookup.isHolding()) << "the lookup was let go before the destruction ended";
    lookup.release();
    destroying.waitForEnd();
}

// A link to nothing at the cache's name: nothing is made where it points, neither before
// the fetch nor by the fetch's save, which is refused.
TEST_F(PluginNotificationsThreads, ALinkToNothingAtTheCachesNameCreatesNothingWhereItPoints)
{
    LoopbackHttpServer server(newsFile("2.0.0", "ravo-update-2").toStdString());
    pointAt(server);
    const auto pointedAt = data.folder.getChildFile("elsewhere/RAVO.qnn");
    ASSERT_TRUE(pointedAt.getParentDirectory().createDirectory());
    ASSERT_TRUE(cacheFile().getParentDirectory().createDirectory());
    ASSERT_TRUE(pointedAt.createSymbolicLink(cacheFile(), true));

    auto processor = std::make_unique<RavoProcessor>();
    ASSERT_TRUE(fetchEnds(processor->getNotifications()));
    EXPECT_EQ(server.connections(), 1);
    processor.reset();

    EXPECT_FALSE(pointedAt.exists());
    EXPECT_TRUE(cacheFile().isSymbolicLink());
}

TEST_F(PluginNotificationsThreads, SwitchedOffFetchesAndCreatesNothing)
{
    LoopbackHttpServer server(newsFile("2.0.0", "ravo-update-2").toStdString());
    pointAt(server);
    store.setGlobalInt("QN-pn1", 0);
    store.saveGlobal();

    RavoProcessor processor;
    auto& notifications = processor.getNotifications();
    // No thread running and no connection made: no fetch can come later.
    EXPECT_FALSE(notifications.isThreadRunning());
    ASSERT_TRUE(server.catchUp(ravo::test::hungTestLimit));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_FALSE(cacheFile().exists());
    EXPECT_TRUE(notifications.getEntries().empty());
}
} // namespace
