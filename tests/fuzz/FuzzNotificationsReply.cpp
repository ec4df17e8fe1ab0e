// The notifications server's reply: the bytes a server sends go through the same handling
// as a fetched reply (dropped, or cached and parsed), and the records that come out are
// only ever the one "new version" record, with an unread count of 0 or 1.
#include "core/PluginNotifications.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ravo::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vortel::PluginNotifications;
    // A fetch refuses a reply above the limit before it is handled.
    if (size > static_cast<size_t>(PluginNotifications::maximumReplyBytes))
        return 0;

    // Never started: no fetch runs, and the replies land in the run's own data folder.
    static auto* notifications = new PluginNotifications("RAVO");
    ravo::fuzz::checkXmlReader(data, size);
    notifications->acceptReply(data, size);

    const auto entries = notifications->getEntries();
    if (entries.size() > 1)
        __builtin_trap();
    for (const auto& entry : entries)
    {
        if (!entry.title.startsWith(PluginNotifications::newVersionTitle))
            __builtin_trap();
        const auto version =
            entry.title.fromFirstOccurrenceOf(PluginNotifications::newVersionTitle, false, false);
        if (!PluginNotifications::isNewerVersion(version, PluginNotifications::runningVersion))
            __builtin_trap();
    }
    const auto unread = notifications->getUnreadCount();
    if (unread != 0 && unread != 1)
        __builtin_trap();
    return 0;
}
