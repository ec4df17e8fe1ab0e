#pragma once

#include "effects/convolution/DoubleConvolver.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vortel
{
class Convolver;

// The worker of one Convolver: sleeps until the audio thread hands it a tail job, runs it
// and signals its end.
class ConvolverBackgroundThread final : public juce::Thread
{
public:
    explicit ConvolverBackgroundThread(Convolver& convolverToServe);
    // Signals the thread to exit, wakes it and waits, without a time limit, until it has
    // left its loop. A job in hand is short and always finishes; a limit would only turn a
    // worker starved of CPU into a thread killed by force, which aborts the host.
    ~ConvolverBackgroundThread() override;

    // Background thread: the job loop; ends by itself at its next wake-up once told to.
    void run() override;

    Convolver* owner;
};

// The convolver the engine uses: a DoubleConvolver whose tail jobs run on its own
// "ConvolutionBackground" thread at the highest priority. The audio thread meets it
// through the thread's wake-up event and tailDoneEvent.
class Convolver final : public DoubleConvolver
{
public:
    // Starts the background thread, which then waits for work.
    Convolver();
    // Stops the background thread, waiting for it to end, before the buffers go.
    ~Convolver() override;

    // Audio thread: hands the tail job to the background thread.
    void beginTailJob() noexcept override;
    // Audio thread: waits on tailDoneEvent until the outstanding tail job has finished
    // and signalled (at once when none is outstanding). When the background thread is not
    // running, an outstanding job is run here instead, so a thread that failed to start
    // (or was stopped) cannot hang the audio thread.
    void awaitTailJob() noexcept override;

    // Background thread: runs one job and signals its end.
    void runBackgroundJob() noexcept;

    bool isBackgroundThreadRunning() const noexcept
    {
        return backgroundThread != nullptr && backgroundThread->isThreadRunning();
    }

    std::unique_ptr<ConvolverBackgroundThread> backgroundThread;
    std::atomic<int> tailDone{1};            // 1 when no tail job is outstanding
    juce::WaitableEvent tailDoneEvent{true}; // manual reset; signalled between jobs

    // Tests only: null in the product; called on the thread that ran a job, after tailDone
    // is set and before tailDoneEvent is signalled, so a test can hold that thread in the
    // gap between the two. Set it (context first) while no job is outstanding.
    using JobDoneHook = void (*)(void* context);
    std::atomic<JobDoneHook> forTestsJobDoneHook{nullptr};
    void* forTestsJobDoneHookContext = nullptr;
};
} // namespace vortel
