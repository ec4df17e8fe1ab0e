#include "boundary/CancellableFetch.h"

// The protocol mask that libraries before 7.85 need is marked deprecated in newer headers;
// it is used only where the library at hand reports the newer form unknown.
#define CURL_DISABLE_DEPRECATION
#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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
    FUNCTION(global_init)                                                                                    \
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

// The library's functions, or null when it cannot be opened or set up (a fetch then fails).
// Opened and set up once and kept for the life of the process. Any thread. Debian and Ubuntu
// ship it in flavours with the same interface under different names; a desktop often has only
// the GnuTLS one, which git and many programs use.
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

        // The library's global set-up, made here, once for the process (this block runs
        // once, whichever threads get here together) and never undone. Left to the first
        // easy_init, as the library otherwise does it, it is not thread-safe before 7.84,
        // and two processors start their fetches at once.
        return complete && curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? &curl : nullptr;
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

bool isPublicIPv4(const unsigned char* bytes)
{
    const auto address = (static_cast<juce::uint32>(bytes[0]) << 24) |
                         (static_cast<juce::uint32>(bytes[1]) << 16) |
                         (static_cast<juce::uint32>(bytes[2]) << 8) | static_cast<juce::uint32>(bytes[3]);
    struct Block
    {
        juce::uint32 base;
        int bits;
    };
    static constexpr Block notPublic[] = {
        {0x00000000u, 8},  // "this network", the unspecified address among them
        {0x0a000000u, 8},  // private
        {0x64400000u, 10}, // shared by carrier-grade NAT
        {0x7f000000u, 8},  // loopback
        {0xa9fe0000u, 16}, // link-local
        {0xac100000u, 12}, // private
        {0xc0a80000u, 16}, // private
        {0xe0000000u, 4},  // multicast
        {0xf0000000u, 4},  // reserved, and the broadcast address
    };
    return std::none_of(std::begin(notPublic), std::end(notPublic),
                        [address](const Block& block)
                        { return (address >> (32 - block.bits)) == (block.base >> (32 - block.bits)); });
}

bool isPublicIPv6(const unsigned char* bytes)
{
    static constexpr unsigned char mappedIPv4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, mappedIPv4, sizeof(mappedIPv4)) == 0)
        return isPublicIPv4(bytes + 12);

    const bool zeroUpToLast = std::all_of(bytes, bytes + 15, [](unsigned char b) { return b == 0; });
    if (zeroUpToLast && bytes[15] <= 1) // the unspecified address and loopback
        return false;
    if (bytes[0] == 0xfe && (bytes[1] & 0x80) == 0x80) // link-local, and the old site-local
        return false;
    if ((bytes[0] & 0xfe) == 0xfc) // unique local: private
        return false;
    return bytes[0] != 0xff; // multicast
}

// The address as text, as the address rule's test switch names it.
juce::String numericTextOf(const sockaddr& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes =
        address.sa_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr);
    return inet_ntop(address.sa_family, bytes, text, sizeof(text)) != nullptr ? juce::String(text)
                                                                              : juce::String();
}

// What the fetch has connected to so far: a fetch that began at a public address opens no
// connection to one that is not, whether a redirect leads there or a name resolves there.
// The fetching thread, inside the library.
struct AddressRule
{
    juce::String countedAsPublic; // tests only
    std::optional<bool> startedPublic;

    bool isPublic(const sockaddr& address) const
    {
        if (countedAsPublic.isNotEmpty() && numericTextOf(address) == countedAsPublic)
            return true;
        if (address.sa_family == AF_INET)
            return isPublicIPv4(reinterpret_cast<const unsigned char*>(
                &reinterpret_cast<const sockaddr_in&>(address).sin_addr));
        if (address.sa_family == AF_INET6)
            return isPublicIPv6(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr.s6_addr);
        return false;
    }
};

// The library asks for every socket it connects through; refusing one fails that
// connection before anything is sent.
curl_socket_t openSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
{
    auto& rule = *static_cast<AddressRule*>(user);
    if (purpose == CURLSOCKTYPE_IPCXN)
    {
        const bool isPublic = rule.isPublic(address->addr);
        if (!rule.startedPublic.has_value())
            rule.startedPublic = isPublic;
        else if (*rule.startedPublic && !isPublic)
            return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool configure(const Curl& curl, CURL* easy, const std::string& url, bool post,
               const CancellableFetch::Limits& limits, ReplyBytes& reply, const std::string& userAgent,
               bool protocolNamesKnown, AddressRule& rule)
{
    // A lookup still running when the transfer ends (cancelled, or past a limit) is left to
    // end by itself instead of being waited for; libraries before 7.87 do not know the
    // option and wait.
    curl.easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);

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
        curl.easy_setopt(easy, CURLOPT_WRITEDATA, &reply) == CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket) == CURLE_OK &&
        curl.easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &rule) == CURLE_OK;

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

    AddressRule rule;
    rule.countedAsPublic = countedAsPublic;
    CURL* easy = curl->easy_init();
    CURLM* multi = curl->multi_init();
    bool started = false;
    if (easy != nullptr && multi != nullptr &&
        configure(*curl, easy, url, post, limits, reply, userAgent, protocolNamesKnown, rule))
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

bool CancellableFetch::isPublicAddress(const juce::String& numericAddress)
{
    const auto text = numericAddress.toStdString();
    unsigned char bytes[16] = {};
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1)
        return isPublicIPv4(bytes);
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1)
        return isPublicIPv6(bytes);
    return false;
}

bool CancellableFetch::isCancelled() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return cancelled;
}
} // namespace vortel
