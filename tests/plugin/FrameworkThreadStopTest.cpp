// Every framework thread that our programs stop with a time limit in the framework as
// shipped is stopped without one: held (stopped by this test as a debugger stops a thread)
// while its owner stops it, the stop waits past its old limit, kills nothing, and the
// program goes on normally once the thread runs. With a limit, the thread was killed by
// force when it expired, and the program (in a plug-in, the host) aborted.
//
// No clock is waited on: the probe program's clock is moved past the old limit at once,
// and the test waits until the stopping thread has gone round its wait since, which a wait
// with a limit would have given up. A stop that gave up would have cancelled the held
// thread: the cancel signal stays pending on a thread held this way, so it is seen the
// moment it is sent.
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <poll.h>
#include <set>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The probe program, its standard input and output through pipes, its standard error
// gathered as it comes.
class Probe final
{
public:
    explicit Probe(const char* stopCase)
    {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execl(RAVO_THREAD_STOP_PROBE_EXE, RAVO_THREAD_STOP_PROBE_EXE, stopCase,
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input = in[1];
        output = out[0];
        errors = err[0];
        ::fcntl(errors, F_SETFL, O_NONBLOCK);
    }

    ~Probe()
    {
        if (pid > 0 && !ended)
        {
            ::kill(pid, SIGKILL);
            // A thread still traced by this test is reaped by it before its process can be.
            if (traced > 0)
                ::waitpid(traced, nullptr, __WALL);
            ::waitpid(pid, nullptr, 0);
        }
        for (const auto fd : {input, output, errors})
            if (fd >= 0)
                ::close(fd);
    }

    // The next line of its output that is not "stopped" or "ended" (those are kept, see
    // said()), or an empty string when none came within the limit or the output ended.
    std::string nextLine(int limitMs = ravo::test::hungTestLimitMs)
    {
        for (;;)
        {
            if (const auto end = buffer.find('\n'); end != std::string::npos)
            {
                auto line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                if (line != "stopped" && line != "ended")
                    return line;
                announced.insert(line);
                continue;
            }
            if (!readSome(limitMs))
                return {};
        }
    }

    // Whether it has said that line ("stopped", "ended"), reading what has come so far.
    bool said(const std::string& line)
    {
        while (buffer.find('\n') == std::string::npos && readSome(0))
        {
        }
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n'))
        {
            announced.insert(buffer.substr(0, end));
            buffer.erase(0, end + 1);
        }
        return announced.count(line) > 0;
    }

    // Waits for that line ("stopped", "ended"); false when the output ended without it.
    bool waitFor(const std::string& line)
    {
        while (!said(line))
            if (!readSome(ravo::test::hungTestLimitMs))
                return said(line);
        return true;
    }

    // Writes a command; a probe that has ended is reported, without the broken pipe's signal
    // (whose default action would end this test program): it is held back on this thread
    // for the write, and taken if the write raised it.
    void say(const char* line)
    {
        sigset_t brokenPipe, previous, pendingBefore;
        ::sigemptyset(&brokenPipe);
        ::sigaddset(&brokenPipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
        ::sigpending(&pendingBefore);
        const auto length = static_cast<ssize_t>(std::strlen(line));
        const auto written = ::write(input, line, static_cast<size_t>(length));
        const int error = errno;
        if (written < 0 && error == EPIPE && ::sigismember(&pendingBefore, SIGPIPE) == 0)
        {
            const timespec atOnce{0, 0};
            ::sigtimedwait(&brokenPipe, nullptr, &atOnce);
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        EXPECT_EQ(written, length) << "the probe was not told " << line
                                   << (written < 0 ? std::strerror(error) : "the write was cut short") << "\n"
                                   << errorText();
    }

    // Everything it has written on standard error so far.
    const std::string& errorText()
    {
        char bytes[4096];
        ssize_t got;
        while ((got = ::read(errors, bytes, sizeof bytes)) > 0)
            errorsSoFar.append(bytes, static_cast<size_t>(got));
        return errorsSoFar;
    }

    // Its exit status once it has ended.
    int waitForEnd()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ended = true;
        ::fcntl(errors, F_SETFL, 0);
        errorText();
        return status;
    }

    pid_t pid = -1;
    pid_t traced = -1; // the thread of it this test holds, if any

private:
    bool readSome(int limitMs)
    {
        pollfd ready{output, POLLIN, 0};
        if (::poll(&ready, 1, limitMs) <= 0)
            return false;
        char bytes[256];
        const auto got = ::read(output, bytes, sizeof bytes);
        if (got <= 0)
            return false;
        buffer.append(bytes, static_cast<size_t>(got));
        return true;
    }

    int input = -1, output = -1, errors = -1;
    std::string buffer;
    std::set<std::string> announced;
    std::string errorsSoFar;
    bool ended = false;
};

// The system call a thread of another process is in (a SYS_ number), or -1 when it is in
// none (running, or gone).
long callOf(pid_t process, pid_t thread)
{
    std::ifstream record("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/syscall");
    std::string word;
    if (!(record >> word) || word.empty() || word.front() < '0' || word.front() > '9')
        return -1;
    return std::stol(word);
}

// A wait that holds none of the framework's locks: an event's or a condition's futex, or a
// device's poll.
bool waitsIdle(long call)
{
    return call == SYS_futex || call == SYS_ppoll
#ifdef SYS_poll
           || call == SYS_poll
#endif
        ;
}

bool sleeps(long call)
{
    return call == SYS_clock_nanosleep
#ifdef SYS_nanosleep
           || call == SYS_nanosleep
#endif
        ;
}

// Signals sent to that one thread and not yet delivered: a thread held by a tracer keeps
// them pending, so a cancel (the framework's kill) shows here at once.
unsigned long long pendingSignalsOf(pid_t process, pid_t thread)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigPnd:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

struct StopCase
{
    const char* probeCase;
    const char* name;
};

void PrintTo(const StopCase& stopCase, std::ostream* out)
{
    *out << stopCase.probeCase;
}

class FrameworkThreadStopThreads : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(FrameworkThreadStopThreads, WaitsForAThreadHeldPastItsOldLimit)
{
    Probe probe(GetParam().probeCase);
    ASSERT_GT(probe.pid, 0);
    const auto line = probe.nextLine();
    ASSERT_EQ(line.rfind("thread ", 0), 0u) << "the probe never said its thread's id: " << probe.errorText();
    const auto held = static_cast<pid_t>(std::stol(line.substr(7)));

    // Hold that one thread, as a debugger does, while it waits idle (holding no lock its
    // owner's stop takes), and let the rest of the program run on.
    if (::ptrace(PTRACE_SEIZE, held, nullptr, nullptr) != 0)
        GTEST_SKIP() << "this machine lets no program trace its child (" << std::strerror(errno)
                     << "), so the thread cannot be held";
    probe.traced = held;
    for (;;)
    {
        ASSERT_TRUE(ravo::test::waitUntil([&] { return waitsIdle(callOf(probe.pid, held)); }));
        ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, held, nullptr, nullptr), 0) << std::strerror(errno);
        int traceStatus = 0;
        ASSERT_EQ(::waitpid(held, &traceStatus, __WALL), held) << std::strerror(errno);
        ASSERT_TRUE(WIFSTOPPED(traceStatus));
        if (waitsIdle(callOf(probe.pid, held)))
            break;
        // It had just woken: let it run to its next wait.
        ASSERT_EQ(::ptrace(PTRACE_CONT, held, nullptr, nullptr), 0) << std::strerror(errno);
    }

    const auto killed = [&] { return pendingSignalsOf(probe.pid, held) != 0; };
    probe.say("stop\n");
    // Each turn moves the clock past any limit the stop has set by then, once the stopping
    // thread sleeps in its wait; three turns pass every wait a stop makes (the ALSA device's
    // close waits twice).
    for (int turn = 0; turn < 3; ++turn)
    {
        ASSERT_TRUE(ravo::test::waitUntil(
            [&] { return sleeps(callOf(probe.pid, probe.pid)) || killed() || probe.said("stopped"); }));
        ASSERT_FALSE(killed()) << "the held thread was killed, turn " << turn;
        ASSERT_FALSE(probe.said("stopped")) << "the stop returned while its thread was held, turn " << turn;

        probe.say("jump\n");
        ASSERT_EQ(probe.nextLine(), "jumped");
        // A wait with a limit reads the clock before each of its 2 ms sleeps and gives up
        // at the first read past the limit: after the jump, at most one more sleep comes
        // from it (after a read made just before). A second shows the stop went round its
        // wait with the moved clock.
        const auto sleptTwice = [&]
        {
            probe.say("sleeps\n");
            const auto sleeps = probe.nextLine();
            // No answer: the probe has ended, which say() and the checks below report.
            return sleeps.empty() || (sleeps.rfind("sleeps ", 0) == 0 && std::stol(sleeps.substr(7)) >= 2);
        };
        ASSERT_TRUE(ravo::test::waitUntil([&] { return sleptTwice() || killed(); }))
            << "turn " << turn << probe.errorText();
        EXPECT_FALSE(killed()) << "the stop gave up its wait and killed the held thread, turn " << turn;
        EXPECT_EQ(probe.errorText().find("killing thread"), std::string::npos) << probe.errorText();
        ASSERT_FALSE(probe.said("stopped")) << "the stop returned while its thread was held, turn " << turn;
    }

    // Let the thread run: the stop ends, and so does the program, normally.
    ASSERT_EQ(::ptrace(PTRACE_DETACH, held, nullptr, nullptr), 0) << std::strerror(errno);
    probe.traced = -1;
    probe.say("open\n");
    EXPECT_TRUE(probe.waitFor("stopped")) << probe.errorText();
    EXPECT_TRUE(probe.waitFor("ended")) << probe.errorText();
    const auto status = probe.waitForEnd();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << probe.errorText();
    EXPECT_EQ(probe.errorText().find("killing thread"), std::string::npos) << probe.errorText();
}

// Each thread that a patch of cmake/patches stops without a limit, stopped by its owner.
INSTANTIATE_TEST_SUITE_P(EveryPatchedStop, FrameworkThreadStopThreads,
                         ::testing::Values(StopCase{"timer", "TimerThread"},
                                           StopCase{"file-browser", "FileBrowser"},
                                           StopCase{"time-slice", "TimeSliceThread"},
                                           StopCase{"alsa-audio", "AlsaAudioThread"},
                                           StopCase{"alsa-midi-input", "AlsaMidiInputThread"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });
} // namespace
