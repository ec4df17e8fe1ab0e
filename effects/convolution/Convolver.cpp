#include "effects/convolution/Convolver.h"

namespace vortel
{
ConvolverBackgroundThread::ConvolverBackgroundThread(Convolver& convolverToServe)
    : juce::Thread("ConvolutionBackground"), owner(&convolverToServe)
{
}

ConvolverBackgroundThread::~ConvolverBackgroundThread()
{
    signalThreadShouldExit();
    notify();
    stopThread(-1);
}

void ConvolverBackgroundThread::run()
{
    while (!threadShouldExit())
    {
        wait(-1);

        if (threadShouldExit())
            return;

        owner->runBackgroundJob();
    }
}

Convolver::Convolver()
{
    backgroundThread = std::make_unique<ConvolverBackgroundThread>(*this);

    if (!backgroundThread->isThreadRunning())
        backgroundThread->startThread(juce::Thread::Priority::highest);

    tailDoneEvent.signal();
}

Convolver::~Convolver()
{
    backgroundThread.reset();
}

void Convolver::beginTailJob() noexcept
{
    tailDone.exchange(0);
    tailDoneEvent.reset();
    backgroundThread->notify();
}

void Convolver::awaitTailJob() noexcept
{
    if (!isBackgroundThreadRunning())
    {
        // Nobody else will run the job: do it on this thread rather than wait forever.
        if (tailDone.load() == 0)
            runBackgroundJob();
        return;
    }

    // Only the event hands the buffers back. The worker marks tailDone before it signals,
    // so returning on the flag alone could start the next job in between: its reset would
    // then be undone by the late signal, and the wait after it would return while the
    // worker still uses the buffers.
    tailDoneEvent.wait(-1);
}

void Convolver::runBackgroundJob() noexcept
{
    runTailJob();
    tailDone.exchange(1);
    if (auto* hook = forTestsJobDoneHook.load(std::memory_order_acquire))
        hook(forTestsJobDoneHookContext);
    tailDoneEvent.signal();
}
} // namespace vortel
