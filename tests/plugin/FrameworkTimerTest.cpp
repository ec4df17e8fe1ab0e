// The framework's timer thread is stopped without a time limit at shutdown: held past any
// limit (stopped by this test as a debugger stops a thread), the shutdown waits for it,
// and the program then ends normally. With a limit, the thread was killed by force when it
// expired, and the host aborted.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The probe program, its standard input and output through pipes, its standard error
// kept in a string.
class Probe final
{
public:
    Probe()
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
            ::execl(RAVO_TIMER_PROBE_EXE, RAVO_TIMER_PROBE_EXE, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input = in[1];
        output = out[0];
        errors = err[0];
    }

    ~Probe()
    {
        if (pid > 0 && !ended)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (const auto fd : {input, output, errors})
            if (fd >= 0)
                ::close(fd);
    }

    // The next line of its output, or an empty string when none came within the limit.
    std::string nextLine(int limitMs)
    {
        for (;;)
        {
            if (const auto end = buffer.find('\n'); end != std::string::npos)
            {
                auto line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return line;
            }
            pollfd ready{output, POLLIN, 0};
            if (::poll(&ready, 1, limitMs) <= 0)
                return {};
            char bytes[256];
            const auto got = ::read(output, bytes, sizeof bytes);
            if (got <= 0)
                return {};
            buffer.append(bytes, static_cast<size_t>(got));
        }
    }

    void say(const char* line) { EXPECT_GT(::write(input, line, std::strlen(line)), 0); }

    // Its exit status once it has ended, with everything it wrote on standard error.
    int waitForEnd(std::string& errorText)
    {
        char bytes[4096];
        ssize_t got;
        while ((got = ::read(errors, bytes, sizeof bytes)) > 0)
            errorText.append(bytes, static_cast<size_t>(got));
        int status = 0;
        ::waitpid(pid, &status, 0);
        ended = true;
        return status;
    }

    pid_t pid = -1;

private:
    int input = -1, output = -1, errors = -1;
    std::string buffer;
    bool ended = false;
};

TEST(FrameworkTimerThreads, TheLastShutdownWaitsForATimerThreadHeldPastAnyLimit)
{
    // The framework's limit was 4 s; a shutdown still waiting well past it was not cut off.
    constexpr int longerThanTheOldLimitMs = 6000;

    Probe probe;
    ASSERT_GT(probe.pid, 0);
    // A test machine may be very busy: the probe only has to start.
    const auto line = probe.nextLine(120000);
    ASSERT_FALSE(line.empty()) << "the probe never said its timer thread's id";
    const auto timerThread = static_cast<pid_t>(std::stol(line));

    // Stop that one thread, as a debugger does, while the rest of the program runs on.
    if (::ptrace(PTRACE_SEIZE, timerThread, nullptr, nullptr) != 0)
        GTEST_SKIP() << "this machine lets no program trace its child (" << std::strerror(errno)
                     << "), so the timer thread cannot be held";
    ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, timerThread, nullptr, nullptr), 0) << std::strerror(errno);
    int traceStatus = 0;
    ASSERT_EQ(::waitpid(timerThread, &traceStatus, __WALL), timerThread) << std::strerror(errno);
    ASSERT_TRUE(WIFSTOPPED(traceStatus));

    probe.say("go\n");
    EXPECT_EQ(probe.nextLine(longerThanTheOldLimitMs), "")
        << "the shutdown ended while its timer thread was still held";

    ASSERT_EQ(::ptrace(PTRACE_DETACH, timerThread, nullptr, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(probe.nextLine(120000), "ended");
    std::string errorText;
    const auto status = probe.waitForEnd(errorText);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << errorText;
    EXPECT_EQ(errorText.find("killing thread"), std::string::npos) << errorText;
}
} // namespace
