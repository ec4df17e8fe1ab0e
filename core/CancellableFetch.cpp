#include "core/CancellableFetch.h"

// The protocol mask that libraries before 7.85 need is marked deprecated in newer headers;
// it is used only where the library at hand reports the newer form unknown.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <type_traits>

namespace vortel
{
namespace
{
// The network library's functions that a fetch uses, taken from the library when the
// first fetch starts rather than linked: linking it makes every host that loads the
// module map and relocate it and some thirty libraries it needs (TLS, Kerberos, LDAP...),
// which took a sixth of the module's loading time, for a fetch most sessions never make.
// Each function is named once here, for both its pointer and its lookup.
#define RAVO_CURL_FUNCTIONS(FUNCTION)                                                                        \
    FUNCTION(version_info)                                                                                   \
    FUNCTION(easy_init)                                                                                      \
    FUNCTION(easy_setopt)                                                                                    \
    FUNCTION(easy_getinfo)                                                                                   \
    FUNCTION(easy_cleanup)                                                                                   \
    FUNCTION(multi_init)                                                                                     \
    FUNCTION(multi_add_handle)                                                                               \
    FUNCTION(multi_remove_handle)                                                                            \
    FUNCTION(multi_perform)                                                                                  \
    FUNCTION(multi_info_read)                                                                                \
    FUNCTION(multi_poll)                                                                                     \
    FUNCTION(multi_wakeup)                                                                                   \
    FUNCTION(multi_cleanup)

struct Curl
{
#define RAVO_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    RAVO_CURL_FUNCTIONS(RAVO_CURL_POINTER)
#undef RAVO_CURL_POINTER
    // OpenSSL's release of the calling thread's own state, when the library uses OpenSSL;
    // null otherwise.
    void (*releaseTlsThreadState)() = nullptr;
};

// The library's functions, or null when it cannot be opened (a fetch then fails). Opened
// once and kept for the life of the process. Any thread. Debian and Ubuntu ship it in
// flavours with the same interface under different names; a desktop often has only the
// GnuTLS one, which git and many programs use.
const Curl* curlLibrary()
{
    static const Curl* const library = []() -> const Curl*
    {
        void* handle = nullptr;
        for (const auto* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"})
            if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        if (handle == nullptr)
            return nullptr;

        static Curl curl;
        bool complete = true;
        const auto load = [handle, &complete](auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            complete = complete && function != nullptr;
        };
#define RAVO_CURL_LOOKUP(name) load(curl.name, "curl_" #name);
        RAVO_CURL_FUNCTIONS(RAVO_CURL_LOOKUP)
#undef RAVO_CURL_LOOKUP
#undef RAVO_CURL_FUNCTIONS
        // Searched among the libraries the network library loaded, not the whole process.
        curl.releaseTlsThreadState = reinterpret_cast<void (*)()>(dlsym(handle, "OPENSSL_thread_stop"));
        return complete ? &curl : nullptr;
    }();
    return library;
}

// The longest single wait in the library's poll. It wakes earlier for its own timers
// (connection and speed limits) and at once for cancel(), so this only bounds a wait
// that nothing else would end.
constexpr int longestPollMs = 60 * 1000;
constexpr long lowSpeedBytesPerSecond = 100;
const char* const allowedProtocols = "http,https";
const char* const emptyBody = "";

struct ReplyBytes
{
    juce::MemoryOutputStream bytes;
    juce::int64 limit = 0;
};

// The fetching thread, inside the library: keeps the body, or refuses it once it grows
// past the limit (returning less than it was given ends the transfer with an error).
size_t keepBytes(char* data, size_t size, size_t count, void* user)
{
    auto& reply = *static_cast<ReplyBytes*>(user);
    const auto length = size * count;
    if (static_cast<juce::int64>(reply.bytes.getDataSize() + length) > reply.limit)
        return 0;
    reply.bytes.write(data, length);
    return length;
}

// Allows http and https only, for the address and for every redirect. Libraries from 7.85
// on take the protocols by name; older ones (7.81 on Ubuntu 22.04, where users copy the
// modules built here) answer that option with CURLE_UNKNOWN_OPTION and take a mask.
bool allowWebProtocolsOnly(const Curl& curl, CURL* easy, bool namesKnown)
{
    const auto byName =
        namesKnown ? curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, allowedProtocols) : CURLE_UNKNOWN_OPTION;
    if (byName != CURLE_UNKNOWN_OPTION)
        return byName == CURLE_OK &&
               curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols) == CURLE_OK;

    constexpr long allowedMask = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    return curl.easy_setopt(easy, CURLOPT_PROTOCOLS, allowedMask) == CURLE_OK &&
           curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, allowedMask) == CURLE_OK;
}

bool configure(const Curl& curl, CURL* easy, const std::string& url, bool post,
               const CancellableFetch::Limits& limits, ReplyBytes& reply, const std::string& userAgent,
               bool protocolNamesKnown)
{
    bool ok =
        curl.easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        allowWebProtocolsOnly(curl, easy, protocolNamesKnown) &&
        curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, limits.redirectsToFollow > 0 ? 1L : 0L) == CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.redirectsToFollow)) == CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectionTimeoutMs)) ==
            CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maximumBytes)) ==
            CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keepBytes) == CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_WRITEDATA, &reply) == CURLE_OK;

    if (ok && limits.lowSpeedSeconds > 0)
        ok = curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytesPerSecond) == CURLE_OK &&
             curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds)) ==
                 CURLE_OK;

    if (ok && post)
        ok = curl.easy_setopt(easy, CURLOPT_POSTFIELDS, emptyBody) == CURLE_OK &&
             curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK;
    return ok;
}
} // namespace

CancellableFetch::Outcome CancellableFetch::fetch(const juce::String& address, bool post,
                                                  const Limits& limits, juce::MemoryBlock& body)
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    if (limits.deadlineMs > 0)
        deadline = Clock::now() + std::chrono::milliseconds(limits.deadlineMs);

    body = juce::MemoryBlock();
    const auto* curl = curlLibrary();
    if (curl == nullptr)
        return isCancelled() ? Outcome::cancelled : Outcome::failed;

    ReplyBytes reply;
    reply.limit = limits.maximumBytes;
    const auto url = address.toStdString();
    const auto* version = curl->version_info(CURLVERSION_NOW);
    const auto userAgent = std::string("curl/") + (version != nullptr ? version->version : "");

    CURL* easy = curl->easy_init();
    CURLM* multi = curl->multi_init();
    bool started = false;
    if (easy != nullptr && multi != nullptr &&
        configure(*curl, easy, url, post, limits, reply, userAgent, protocolNamesKnown))
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!cancelled && curl->multi_add_handle(multi, easy) == CURLM_OK)
        {
            runningTransfer = multi;
            started = true;
        }
    }

    bool finished = false;
    bool pastDeadline = false;
    CURLcode result = CURLE_OK;
    while (started && !isCancelled())
    {
        // Checked before the library's own timers run, so that a fetch which has also
        // outlived a connection or speed limit reports the deadline.
        if (deadline && Clock::now() >= *deadline)
        {
            pastDeadline = true;
            break;
        }
        int running = 0;
        if (curl->multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running == 0)
        {
            int left = 0;
            while (auto* message = curl->multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE)
                {
                    result = message->data.result;
                    finished = true;
                }
            break;
        }
        auto waitMs = longestPollMs;
        if (deadline)
        {
            const auto untilDeadline = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            waitMs = static_cast<int>(std::clamp<juce::int64>(untilDeadline.count(), 0, longestPollMs));
        }
        // A cancel() between the check above and this poll is not lost: a wake-up sent
        // while nobody polls makes the next poll return at once.
        if (curl->multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
            break;
    }

    {
        const std::lock_guard<std::mutex> guard(lock);
        runningTransfer = nullptr;
    }

    long status = 0;
    if (easy != nullptr)
        curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (started)
        curl->multi_remove_handle(multi, easy);
    if (easy != nullptr)
        curl->easy_cleanup(easy);
    if (multi != nullptr)
        curl->multi_cleanup(multi);

    // OpenSSL keeps some state for each thread that used it (its error queue, at least),
    // freed when the thread ends, after the thread's own function has returned. An owner
    // waiting for a detached thread (every juce::Thread) stops waiting before that; a
    // program that ends at that moment cleans OpenSSL up at its exit before the thread's
    // end does, and the thread's state is then lost. Freed here, it is gone before the
    // fetch returns; a later fetch on this thread makes it again.
    if (curl->releaseTlsThreadState != nullptr)
        curl->releaseTlsThreadState();

    auto outcome = Outcome::failed;
    if (isCancelled())
        outcome = Outcome::cancelled;
    else if (pastDeadline)
        outcome = Outcome::deadlinePassed;
    else if (finished && result == CURLE_OK && status >= 200 && status < 300)
        outcome = Outcome::fetched;

    if (outcome == Outcome::fetched)
        body = reply.bytes.getMemoryBlock();
    return outcome;
}

void CancellableFetch::cancel()
{
    const std::lock_guard<std::mutex> guard(lock);
    cancelled = true;
    if (runningTransfer != nullptr) // set only by a fetch that found the library
        curlLibrary()->multi_wakeup(runningTransfer);
}

bool CancellableFetch::isCancelled() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return cancelled;
}
} // namespace vortel
