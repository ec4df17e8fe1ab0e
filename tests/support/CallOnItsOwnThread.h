#pragma once

// Runs one call on a thread of its own, so that a test can see whether the call has ended
// (a destruction that must wait for something, or must not). The thread is joined at the
// latest when this object goes. Test thread only.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ravo::test
{
class CallOnItsOwnThread final
{
public:
    explicit CallOnItsOwnThread(std::function<void()> call)
        : thread(
              [this, call = std::move(call)]
              {
                  call();
                  {
                      const std::lock_guard<std::mutex> lock(mutex);
                      ended = true;
                  }
                  changed.notify_all();
              })
    {
    }

    ~CallOnItsOwnThread() { waitForEnd(); }

    CallOnItsOwnThread(const CallOnItsOwnThread&) = delete;
    CallOnItsOwnThread& operator=(const CallOnItsOwnThread&) = delete;

    // Whether the call has ended within the limit; waits no longer once it has.
    bool endsWithin(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [this] { return ended; });
    }

    // Waits for the call to end, however long it takes.
    void waitForEnd()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::thread thread; // last: it starts once everything it uses is there
};
} // namespace ravo::test
