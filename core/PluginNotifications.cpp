#include "core/PluginNotifications.h"

#include "boundary/CheckedFileWriter.h"
#include "boundary/SafeXml.h"
#include "core/SettingsKeys.h"

#include <atomic>
#include <cstring>
#include <iostream>

namespace vortel
{
namespace
{
const char* const fileExtension = ".qnn";
constexpr int redirectsToFollow = 5;

// The number at the start of a version part ("0b" reads 0, "12rc" reads 12); held below
// any real version's size so that a long run of digits cannot overflow.
juce::int64 leadingNumber(const juce::String& part)
{
    constexpr juce::int64 ceiling = 1'000'000'000'000LL;
    juce::int64 value = 0;
    for (auto p = part.getCharPointer(); juce::CharacterFunctions::isDigit(*p); ++p)
        value = juce::jmin(ceiling, value * 10 + static_cast<juce::int64>(*p - '0'));
    return value;
}

bool startsWithScheme(const juce::String& address, const char* scheme)
{
    return address.startsWithIgnoreCase(scheme) && address.length() > static_cast<int>(std::strlen(scheme));
}

std::atomic<bool> switchedOffInThisProcess{false};
std::atomic<int> fetchDeadlineInThisProcessMs{PluginNotifications::fetchDeadlineMs};
} // namespace

void PluginNotifications::switchOffInThisProcess() noexcept
{
    switchedOffInThisProcess.store(true);
}

void PluginNotifications::forTestsSetFetchDeadlineInThisProcess(int deadlineMs) noexcept
{
    fetchDeadlineInThisProcessMs.store(deadlineMs);
}

PluginNotifications::PluginNotifications(const juce::String& remote)
    : juce::Thread("QuenlorPN"), remoteName(remote)
{
}

PluginNotifications::~PluginNotifications()
{
    signalThreadShouldExit();
    fetcher.cancel();

    // The cancelled fetch returns as soon as it wakes, which the cancel makes happen at
    // once, without waiting for a name lookup; what may remain is writing and parsing a
    // reply that had fully arrived.
    waitForThreadToExit(-1);
}

juce::String PluginNotifications::addressFor(const juce::String& server, const juce::String& remote)
{
    auto base = server.trim();
    if (!startsWithScheme(base, "https://") && !startsWithScheme(base, "http://"))
        return {};
    if (!base.endsWithChar('/'))
        base << '/';
    return base + remote + fileExtension;
}

void PluginNotifications::startNotifications()
{
    // One fetch per processor: the fields below belong to a running thread.
    if (isThreadRunning())
        return;

    {
        const std::lock_guard<std::mutex> lock(recordsLock);
        entries.clear();
    }

    if (switchedOffInThisProcess.load())
        return;
    globalSettings.loadGlobal();
    if (!globalSettings.getGlobalBool(makerSettingsKeys::notifications, true))
        return;

    address = addressFor(globalSettings.getNotificationsServer(), remoteName);
    if (address.isEmpty())
        return;
    cacheFile = globalSettings.getNotificationsCacheFile();

    if (!cacheFile.existsAsFile())
    {
        // Only at a free name: through a link to nothing it would create the file the link
        // names, wherever that is.
        CheckedFileWriter::createEmptyIfFree(cacheFile);
    }
    else
    {
        const auto age = juce::Time::getCurrentTime() - cacheFile.getLastModificationTime();
        if (age.inHours() <= cacheFreshHours)
            parseNotificationsCache();
    }

    startThread();
}

void PluginNotifications::run()
{
    juce::MemoryBlock reply;
    if (fetchReply(reply) && !threadShouldExit())
        acceptReply(reply.getData(), reply.getSize());
}

void PluginNotifications::acceptReply(const void* data, size_t size)
{
    // Checked as bytes: read as text first, a reply that is not UTF-8 would be taken as
    // another encoding and cached and shown as such, and one holding a zero byte would be
    // taken and cached cut short at it.
    if (data == nullptr || size == 0 || std::memchr(data, 0, size) != nullptr ||
        !isWellFormedUtf8(data, size))
        return;
    // A byte-order mark is taken, as the shared reader takes it, and not kept. (The
    // framework's own conversion, which used to drop it, reads past a reply that holds
    // nothing else.)
    auto* bytes = static_cast<const char*>(data);
    if (size >= 3 && std::memcmp(bytes, "\xef\xbb\xbf", 3) == 0)
    {
        bytes += 3;
        size -= 3;
    }
    const auto reply = juce::String::fromUTF8(bytes, static_cast<int>(size));
    if (reply.isEmpty())
        return;

    // The server answers failures with a text that names them; such a reply must not
    // replace a good cache.
    if (reply.contains("error"))
        return;
    // Nor may anything that is not a notifications file: a network that answers every
    // request with its own page would otherwise wipe the cached notifications.
    if (!isNotificationsDocument(reply))
        return;

    if (cacheFile == juce::File())
    {
        cacheFile = globalSettings.getNotificationsCacheFile();
        cacheFile.getParentDirectory().createDirectory();
    }
    writeCache(reply);
    if (!threadShouldExit())
        parseNotificationsCache();
}

bool PluginNotifications::fetchReply(juce::MemoryBlock& reply)
{
    if (threadShouldExit())
        return false;

    CancellableFetch::Limits limits;
    limits.connectionTimeoutMs = connectionTimeoutMs;
    limits.lowSpeedSeconds = connectionTimeoutMs / 1000;
    limits.deadlineMs = fetchDeadlineInThisProcessMs.load();
    limits.maximumBytes = maximumReplyBytes;
    limits.redirectsToFollow = redirectsToFollow;
    return fetcher.fetch(address, true, limits, reply) == CancellableFetch::Outcome::fetched &&
           !threadShouldExit();
}

void PluginNotifications::writeCache(const juce::String& reply) const
{
    // A failed write leaves the previous cache whole, unless it failed after the new file
    // took its place; nobody asked for this save, so the failure is told on standard error.
    juce::MemoryOutputStream text;
    text.writeText(reply, false, false, "\r\n");
    const auto written = CheckedFileWriter::write(cacheFile, text.getData(), text.getDataSize());
    if (written.inPlace)
        std::cerr << globalSettings.getProductName()
                  << ": the notifications were cached, but a power loss could still undo that: "
                  << written.getErrorMessage() << "\n";
    else if (written.failed())
        std::cerr << globalSettings.getProductName()
                  << ": the notifications were not cached: " << written.getErrorMessage() << "\n";
}

void PluginNotifications::parseNotificationsCache()
{
    std::vector<NotificationRecord> parsed;

    auto xml = parseXmlFileSafely(cacheFile);
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase(rootTag))
    {
        const auto version = xml->getStringAttribute(versionAttribute);
        const auto id = xml->getStringAttribute(idAttribute);
        if (isVersionText(version) && isNewerVersion(version, runningVersion))
            parsed.push_back({newVersionTitle + version, newVersionText, accountPage, id});
    }

    const std::lock_guard<std::mutex> lock(recordsLock);
    entries = std::move(parsed);
    if (!entries.empty())
    {
        const auto& id = entries.back().id;
        if (id.contains(unreadMarker) && !id.equalsIgnoreCase(lastId))
        {
            unreadCount = 1;
            lastId = id;
        }
    }
}

bool PluginNotifications::isNewerVersion(const juce::String& candidate, const juce::String& reference)
{
    auto a = juce::StringArray::fromTokens(candidate, ".", "");
    auto b = juce::StringArray::fromTokens(reference, ".", "");
    while (a.size() < b.size())
        a.add("0");
    while (b.size() < a.size())
        b.add("0");

    for (int i = 0; i < a.size(); ++i)
    {
        const auto x = leadingNumber(a[i]);
        const auto y = leadingNumber(b[i]);
        if (x != y)
            return x > y;
    }
    return false;
}

bool PluginNotifications::isVersionText(const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= maximumVersionLength && text.containsOnly("0123456789.");
}

bool PluginNotifications::isNotificationsDocument(const juce::String& reply)
{
    const auto xml = parseXmlSafely(reply);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase(rootTag);
}

std::vector<NotificationRecord> PluginNotifications::getEntries() const
{
    const std::lock_guard<std::mutex> lock(recordsLock);
    return entries;
}

int PluginNotifications::getUnreadCount() const
{
    const std::lock_guard<std::mutex> lock(recordsLock);
    return unreadCount;
}

void PluginNotifications::setUnreadCount(int count)
{
    const std::lock_guard<std::mutex> lock(recordsLock);
    unreadCount = count;
}
} // namespace vortel
