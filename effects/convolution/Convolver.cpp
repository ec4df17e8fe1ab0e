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
    stopThread(stopTimeoutMs);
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
    if (tailDone.load() == 1)
        return;

    if (!isBackgroundThreadRunning())
    {
        // Nobody else will run the job: do it on this thread rather than wait forever.
        runBackgroundJob();
        return;
    }

    tailDoneEvent.wait(-1);
}

void Convolver::runBackgroundJob() noexcept
{
    runTailJob();
    tailDone.exchange(1);
    tailDoneEvent.signal();
}
} // namespace vortel
