#pragma once

// A JACK server of a test's own (dummy driver, a server name of its own so parallel runs
// never meet), for the tests that play the program or the holder through JACK, and the
// one place that tells the server's own refusals from the product's. Test thread only.
#include "standalone/ChildProcess.h"
#include "support/WaitUntil.h"

#include <jack/jack.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ravo::test
{
class JackServer final
{
public:
    // jackd is the server program; its output goes to logFile.
    JackServer(std::string jackd, std::string serverName, std::string logFile)
        : program(std::move(jackd)), name(std::move(serverName)), logPath(std::move(logFile))
    {
        start();
    }

    ~JackServer() { stop(hungTestLimit); }

    const std::string& serverName() const { return name; }

    // The rate the server runs at, in frames a second.
    static constexpr int sampleRate = 48000;

    // The variables a client needs to find this server.
    std::vector<std::string> environment() const
    {
        return {"JACK_DEFAULT_SERVER=" + name, "JACK_NO_AUDIO_RESERVATION=1"};
    }

    std::string log() const { return juce::File(logPath).loadFileAsString().toStdString(); }

    // Waits until the server takes a client: clientOpens() opens one (a probe of this
    // helper's own by default) and says whether the server took it. JACK allows only a
    // few servers on one machine at a time, whoever runs them: a server that could not
    // start for that reason is started again until it can. A server that ended for any
    // other reason is not: the wait fails at once, and the log says why.
    bool waitUntilAnswering(std::chrono::milliseconds limit, const std::function<bool()>& clientOpens = {})
    {
        bool ended = false;
        const bool answered = waitFor(
            [&]
            {
                if (!server->isRunning())
                {
                    if (!refusedForTooManyServers())
                    {
                        ended = true;
                        return true;
                    }
                    start();
                }
                return clientOpens ? clientOpens() : probeOpens();
            },
            limit);
        return answered && !ended;
    }

    // Opens what the test plays through (open()) until opened() holds, and opens it again
    // each time the server has refused a client since. Far past every core's share, the
    // server can take so long to add a client that the client has given up before the
    // server's first notice reaches it; the server then refuses it ("Cannot create new
    // client") and the client reports "Cannot open ... client". A JACK device is opened
    // only when asked (the program asks once, at its start), so after such a refusal
    // nobody asks again: the refusal is the server's, not the product's. Any other
    // failure is left to show: opened() must still hold, by the product's own doing.
    // wait(done) waits for done() the way the test's thread must (a message loop or a
    // plain wait) and says whether it held.
    bool openUntilAccepted(const std::function<void()>& open, const std::function<bool()>& opened,
                           const std::function<bool(const std::function<bool()>&)>& wait)
    {
        auto refusalsSeen = clientsRefused();
        open();
        return wait(
            [&]
            {
                if (opened())
                    return true;
                if (const auto refused = clientsRefused(); refused > refusalsSeen)
                {
                    refusalsSeen = refused;
                    open();
                }
                return false;
            });
    }

    // How many clients the server has refused so far.
    int clientsRefused() const
    {
        const auto text = log();
        int refused = 0;
        for (auto at = text.find("Cannot create new client"); at != std::string::npos;
             at = text.find("Cannot create new client", at + 1))
            ++refused;
        return refused;
    }

    // Asks the server to end (it then gives back its place in the machine's registry of
    // servers); false when it did not within the limit.
    bool stop(std::chrono::milliseconds limit) { return server == nullptr || server->stop(SIGTERM, limit); }

private:
    void start()
    {
        // The log is appended to: what this start adds begins here.
        startOfRun = log().size();
        // A client timeout far above the default half second: on a busy machine the
        // clients answer the server's calls late, and the server would give up on them.
        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{program, "-r", "-t", "10000", "-d", "dummy", "-r",
                                     std::to_string(sampleRate), "-p", "256"},
            environment(), logPath);
    }

    // Whether the server of the latest start ended because the machine's registry of
    // servers was full (jackd's own words); read once it has ended, so its output is whole.
    bool refusedForTooManyServers() const
    {
        return log().find("too many servers already active", startOfRun) != std::string::npos;
    }

    bool probeOpens() const
    {
        jack_status_t status{};
        auto* client = jack_client_open("ravo-test-probe",
                                        static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                        &status, name.c_str());
        if (client == nullptr)
            return false;
        jack_client_close(client);
        return true;
    }

    std::string program, name, logPath;
    std::size_t startOfRun = 0;
    std::unique_ptr<ChildProcess> server;
};
} // namespace ravo::test
