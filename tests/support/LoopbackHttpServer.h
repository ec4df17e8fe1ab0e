#pragma once

// A tiny HTTP server on 127.0.0.1 for the notifications tests: it answers every request
// with one fixed body (at once or slowly), or a redirect, or holds replies until released,
// or accepts and never answers, or sends a reply that takes minutes.
// Plain POSIX sockets; one connection at a time on its own thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace ravo::test
{
class LoopbackHttpServer final
{
public:
    enum class Mode
    {
        answer,        // status 200 with the body
        answerUnsized, // the body without a Content-Length, ended by closing
        neverAnswer,   // reads the request and keeps the connection open, silent
        drip,          // status 200 with the body's length, then the body at 120 bytes a
                       // second: just above the fetch's low-speed rule
        redirect,      // status 302 to the address given as the body
        redirectAsIs,  // status 307 (the method and body stay) to the address given
        trickle        // sends an unsized body of spaces slowly: 320 bytes a second, for
                       // two and a half minutes (above the fetch's speed limit, below its
                       // size limit), or until the server goes
    };

    static constexpr size_t dripBytes = 12;
    static constexpr std::chrono::milliseconds dripInterval{100};

    // host: the loopback address to listen on; all of 127.0.0.0/8 is the loopback.
    explicit LoopbackHttpServer(std::string replyBody, Mode replyMode = Mode::answer,
                                std::string host = "127.0.0.1")
        : body(std::move(replyBody)), mode(replyMode), listenHost(std::move(host))
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener < 0)
            throw std::runtime_error("no socket");
        const int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));

        sockaddr_in where{};
        where.sin_family = AF_INET;
        if (::inet_pton(AF_INET, listenHost.c_str(), &where.sin_addr) != 1)
            throw std::runtime_error("not an IPv4 address: " + listenHost);
        where.sin_port = 0;
        socklen_t length = sizeof(where);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 ||
            ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0)
        {
            ::close(listener);
            throw std::runtime_error("cannot listen on the loopback");
        }
        port = ntohs(where.sin_port);
        worker = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        {
            const std::lock_guard<std::mutex> lock(gateLock);
            stopping = true;
        }
        gateChanged.notify_all();
        worker.join();
        ::close(listener);
    }

    // The server address with a trailing slash, for the notifications setting.
    std::string address() const { return "http://" + listenHost + ":" + std::to_string(port) + "/"; }

    // Replies wait until release (set before the first request).
    void holdReplies()
    {
        const std::lock_guard<std::mutex> lock(gateLock);
        held = true;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(gateLock);
            held = false;
        }
        gateChanged.notify_all();
    }

    int connections() const { return accepted.load(); }

    // Replies sent to their end.
    int completeReplies() const { return completed.load(); }

    // Bytes of a dripping reply's body whose sending ended before the moment last given to
    // countDripsBefore, and after which the client still held the connection.
    size_t bodyBytesDripped() const { return dripped.load(); }

    // From now on, counts as dripped only bytes sent before that moment: one the test
    // knows to come no later than the client's deadline.
    void countDripsBefore(std::chrono::steady_clock::time_point moment)
    {
        dripsCountedBefore = moment.time_since_epoch().count();
    }

    // Waits until a connection has arrived; false when none came in time.
    bool waitForConnection(int timeoutMs) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (accepted.load() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return accepted.load() > 0;
    }

    // Waits until the server has looked for new connections twice since the call, so that
    // connections() counts every one made before it; false when it did not in time.
    bool catchUp(std::chrono::milliseconds limit) const
    {
        const auto before = looks.load();
        const auto end = std::chrono::steady_clock::now() + limit;
        while (looks.load() < before + 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return looks.load() >= before + 2;
    }

    // The request line and headers of the last request.
    std::string lastRequest() const
    {
        const std::lock_guard<std::mutex> lock(gateLock);
        return request;
    }

private:
    void serve()
    {
        while (!isStopping())
        {
            pollfd waiting{listener, POLLIN, 0};
            const bool arrived = ::poll(&waiting, 1, 20) > 0;
            const int connection = arrived ? ::accept(listener, nullptr, nullptr) : -1;
            if (connection >= 0)
            {
                ++accepted;
                handle(connection);
                ::close(connection);
            }
            ++looks;
        }
    }

    void handle(int connection)
    {
        std::string received;
        char buffer[1024];
        while (received.find("\r\n\r\n") == std::string::npos && !isStopping())
        {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0)
                continue;
            const auto n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return;
            received.append(buffer, static_cast<size_t>(n));
        }

        std::unique_lock<std::mutex> lock(gateLock);
        request = received.substr(0, received.find("\r\n\r\n"));
        gateChanged.wait(lock, [this] { return stopping || (!held && mode != Mode::neverAnswer); });
        if (stopping)
            return;
        lock.unlock();

        if (mode == Mode::redirect || mode == Mode::redirectAsIs)
        {
            const std::string status = mode == Mode::redirect ? "302 Found" : "307 Temporary Redirect";
            if (sendAll(connection, "HTTP/1.1 " + status + "\r\nLocation: " + body +
                                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"))
                ++completed;
            ::shutdown(connection, SHUT_WR);
            return;
        }

        std::string header = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n";
        if (mode != Mode::answerUnsized && mode != Mode::trickle)
            header += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        header += "\r\n";

        if (mode == Mode::trickle)
        {
            if (!sendAll(connection, header))
                return;
            const std::string slice(32, ' ');
            for (int slices = 0; slices < 48 * 32; ++slices)
            {
                std::unique_lock<std::mutex> pause(gateLock);
                if (gateChanged.wait_for(pause, std::chrono::milliseconds(100), [this] { return stopping; }))
                    return;
                pause.unlock();
                if (!sendAll(connection, slice))
                    return;
            }
        }
        else if (mode != Mode::drip)
        {
            if (!sendAll(connection, header + body))
                return;
        }
        else
        {
            if (!sendAll(connection, header))
                return;
            for (size_t sent = 0; sent < body.size(); sent += dripBytes)
            {
                if (!sendAll(connection, body.substr(sent, dripBytes)))
                    return;
                const auto sentBy = std::chrono::steady_clock::now().time_since_epoch().count();
                if (sentBy < dripsCountedBefore.load() && clientStillConnected(connection))
                    dripped += std::min(dripBytes, body.size() - sent);
                std::unique_lock<std::mutex> pause(gateLock);
                if (gateChanged.wait_for(pause, dripInterval, [this] { return stopping; }))
                    return;
            }
        }
        ++completed;
        ::shutdown(connection, SHUT_WR);
    }

    // False when the client has gone.
    static bool sendAll(int connection, const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();)
        {
            const auto n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Whether neither the client's end of the connection nor a reset has arrived.
    static bool clientStillConnected(int connection)
    {
        char byte = 0;
        const auto n = ::recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    bool isStopping() const
    {
        const std::lock_guard<std::mutex> lock(gateLock);
        return stopping;
    }

    const std::string body;
    const Mode mode;
    const std::string listenHost;
    int listener = -1;
    int port = 0;
    std::atomic<int> accepted{0};
    std::atomic<int> completed{0};
    std::atomic<int> looks{0};
    std::atomic<size_t> dripped{0};
    std::atomic<std::chrono::steady_clock::rep> dripsCountedBefore{
        std::chrono::steady_clock::time_point::max().time_since_epoch().count()};

    mutable std::mutex gateLock;
    std::condition_variable gateChanged;
    bool held = false;
    bool stopping = false;
    std::string request;

    std::thread worker;
};
} // namespace ravo::test
