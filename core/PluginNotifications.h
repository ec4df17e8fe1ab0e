#pragma once

#include "boundary/CancellableFetch.h"
#include "core/GlobalSettings.h"
#include "gui/NotificationRecord.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace vortel
{
// Fetches the maker's small notifications file once per processor (while the maker-wide
// switch "QN-pn1" is on), keeps the last accepted reply in a cache file and turns it into
// notification records and an unread count for the editor's notifications button.
//
// The reply comes from the network and is not trusted: it is read with a short connection
// timeout and a size limit, and parsed with the project's guarded XML reader. The records
// and the unread count are built on whichever thread parses and handed over under a lock,
// so the message thread never sees a half-built list.
class PluginNotifications final : public juce::Thread
{
public:
    // remoteName: the notifications file's name on the server, without extension.
    explicit PluginNotifications(const juce::String& remoteName);
    // Cancels a running fetch, which wakes and ends at once (leaving a name lookup that is
    // still running to end by itself), and waits for the thread.
    ~PluginNotifications() override;

    // Switches notifications off for every fetcher of this process, before the first is
    // started, whatever the settings and the environment say: the offline tools fetch
    // nothing and write no cache. Any thread.
    static void switchOffInThisProcess() noexcept;

    // Tests only: fetches that start later in this process end at this deadline instead of
    // fetchDeadlineMs; 0 gives them none. Any thread.
    static void forTestsSetFetchDeadlineInThisProcess(int deadlineMs) noexcept;

    // Message thread, once at the end of the processor's construction: reads a fresh
    // cache at once and starts the fetch.
    void startNotifications();

    // Rebuilds the records and possibly the unread count from the cache file. Message
    // thread (from startNotifications) or the fetch thread.
    void parseNotificationsCache();

    // Takes the bytes of a complete reply the server sent with a success status: a reply
    // that is empty, is not well-formed UTF-8 or names an error is dropped; any other
    // replaces the cache file and is parsed into the records. The fetch thread, after a
    // fetch (or a caller holding the only reference while no fetch runs: the fuzz target).
    // Without startNotifications, the cache is the maker-wide one.
    void acceptReply(const void* data, size_t size);

    // Whether candidate is a later dotted version than reference. Any thread.
    static bool isNewerVersion(const juce::String& candidate, const juce::String& reference);

    // Whether a "latest" text from the server is taken as a version at all: only digits
    // and points, at most maximumVersionLength characters. Anything else would end up in
    // a record's title. Any thread.
    static bool isVersionText(const juce::String& text);
    static constexpr int maximumVersionLength = 16;

    // Whether a reply is a notifications file: XML whose root has the fixed tag. Anything
    // else (a captive portal's sign-in page answered with 200, say) is not cached. Any
    // thread.
    static bool isNotificationsDocument(const juce::String& reply);

    // A copy of the records, in order of arrival. Any thread.
    std::vector<NotificationRecord> getEntries() const;
    // 1 when a record with a new id arrived since the button last cleared it. Any thread.
    int getUnreadCount() const;
    void setUnreadCount(int count);

    // The running version the notifications file is compared with.
    static constexpr const char* runningVersion = "1.0.0";
    // How long a cache may be before it is no longer shown before the fetch.
    static constexpr double cacheFreshHours = 36.0;
    // The fetch gives up when the server does not connect, or sends less than 100 bytes
    // per second, for this long.
    static constexpr int connectionTimeoutMs = 5000;
    // And when it has not ended within this time, whatever the server sends: nothing of a
    // reply cut off there is taken.
    static constexpr int fetchDeadlineMs = 30 * 1000;
    // A reply above this size is refused: the real file is a few hundred bytes.
    static constexpr int maximumReplyBytes = 64 * 1024;

    // The file's root tag and attributes, and the marker in an id that makes it unread.
    static constexpr const char* rootTag = "QN_NEWS";
    static constexpr const char* versionAttribute = "latest";
    static constexpr const char* idAttribute = "id";
    static constexpr const char* unreadMarker = "update";

    // The record a newer version produces.
    static constexpr const char* newVersionTitle = "New Version Available: v.";
    static constexpr const char* newVersionText = "Log in to your account to download the new version.";
    static constexpr const char* accountPage = "https://www.quenlor.com/account/?source=pni";

    // The address the fetch uses for a server text, or an empty text for a server the
    // fetch refuses (anything but http and https; the default server is https).
    static juce::String addressFor(const juce::String& server, const juce::String& remoteName);

private:
    void run() override;

    // The reply's bytes; false when the fetch failed, was refused or was interrupted.
    bool fetchReply(juce::MemoryBlock& reply);
    void writeCache(const juce::String& reply) const;

    const juce::String remoteName;
    GlobalSettings globalSettings;

    // Fixed by startNotifications before the thread starts; read by the thread.
    juce::File cacheFile;
    juce::String address;

    // Guards the records, the unread count and the last unread id.
    mutable std::mutex recordsLock;
    std::vector<NotificationRecord> entries;
    int unreadCount = 0;
    juce::String lastId;

    // The fetch of the running thread; the destructor cancels it.
    CancellableFetch fetcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginNotifications)
};
} // namespace vortel
