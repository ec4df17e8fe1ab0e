#pragma once

// A program the standalone tests start and stop by its id, with extra environment
// variables and its output appended to a log file. Test thread only.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ravo::test
{
// Looks at done() every 20 ms until it holds or the limit has passed; returns done().
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The installed program of this name, or an empty string when there is none.
inline std::string findProgram(const char* name)
{
    for (const auto* folder : {"/usr/bin/", "/usr/local/bin/"})
        if (::access((std::string(folder) + name).c_str(), X_OK) == 0)
            return std::string(folder) + name;
    return {};
}

class ChildProcess final
{
public:
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment,
                 const std::string& logFile)
    {
        std::vector<std::string> environment(extraEnvironment);
        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text(*entry);
            const auto name = text.substr(0, text.find('=') + 1);
            bool overridden = false;
            for (const auto& extra : extraEnvironment)
                overridden = overridden || extra.rfind(name, 0) == 0;
            if (!overridden)
                environment.push_back(text);
        }

        std::vector<char*> argv, envp;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        for (const auto& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);

        const auto log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        pid = ::fork();
        if (pid == 0)
        {
            if (log >= 0)
            {
                ::dup2(log, STDOUT_FILENO);
                ::dup2(log, STDERR_FILENO);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (log >= 0)
            ::close(log);
    }

    // Asks first, so that a server ends cleanly and gives back what it holds machine-wide
    // (a JACK server's place in the registry), even when a test ends early.
    ~ChildProcess()
    {
        if (stop(SIGTERM, std::chrono::seconds(10)) || !isRunning())
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool isRunning()
    {
        if (pid <= 0 || exited)
            return false;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        return !exited;
    }

    // Sends the signal and waits for the process to end; false when it did not.
    bool stop(int signal, std::chrono::milliseconds limit)
    {
        if (!isRunning())
            return exited;
        ::kill(pid, signal);
        return waitFor([this] { return !isRunning(); }, limit);
    }

    bool exitedNormally() const { return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    int rawStatus() const { return status; }

private:
    pid_t pid = -1;
    int status = 0;
    bool exited = false;
};
} // namespace ravo::test
