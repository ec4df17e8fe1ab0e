/*
 * Splits one channel's response into head, tail0 and tail partitions and convolves input with them
 * block by block. partition trims the response and builds immutable Partitions. init takes those
 * Partitions and sizes this instance's tail buffers. process runs the head on every call and
 * gathers input into tailInput. Every H samples it flushes that input through tail0, and at each
 * full T block it hands the block to the tail job. Meanwhile it adds the tail outputs that were
 * computed one block earlier. process does nothing until init has run.
 */
#include "effects/convolution/DoubleConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vortel
{
std::shared_ptr<const DoubleConvolver::Partitions>
DoubleConvolver::partition(int newHeadBlockSize, int newTailBlockSize, const float* ir, int newIrLength)
{
    auto made = std::make_shared<Partitions>();
    int length = newIrLength;
    // For example, [0.5, 0.2, 1e-7, 0] trims to length 2; an all-quiet response trims to 0 and
    // gets no partitions.
    while (length > 0 && std::fabs(ir[length - 1]) < trimThreshold)
        --length;

    made->irLength = length;
    if (length == 0)
        return made;

    made->headBlockSize = newHeadBlockSize <= 1 ? 1 : nextPowerOfTwo(newHeadBlockSize);
    made->tailBlockSize = nextPowerOfTwo(newTailBlockSize);
    const int H = made->headBlockSize;
    const int T = made->tailBlockSize;

    // With H = 512, T = 8192 and length 20000, head takes samples 0–8191, tail0 takes 8192–16383
    // and tail takes the last 3616.
    made->head = PartitionedResponse::make(H, ir, std::min(length, T));
    if (length > T)
        made->tail0 = PartitionedResponse::make(H, ir + T, std::min(length - T, T));
    if (length > 2 * T)
        made->tail = PartitionedResponse::make(T, ir + 2 * T, length - 2 * T);
    return made;
}

bool DoubleConvolver::init(int newHeadBlockSize, int newTailBlockSize, const float* ir, int newIrLength)
{
    return init(partition(newHeadBlockSize, newTailBlockSize, ir, newIrLength));
}

bool DoubleConvolver::init(std::shared_ptr<const Partitions> partitions)
{
    initialised = false;

    irLength = partitions->irLength;
    // A silent response returns true but stays uninitialised, so process writes nothing.
    if (irLength == 0)
        return true;

    headBlockSize = partitions->headBlockSize;
    tailBlockSize = partitions->tailBlockSize;
    const int T = tailBlockSize;
    const auto tailLength = static_cast<std::uint64_t>(T);

    head.init(partitions->head);

    if (partitions->tail0 != nullptr)
    {
        tail0.init(partitions->tail0);
        tail0Output.resize(tailLength);
        tail0Precalculated.resize(tailLength);
    }

    if (partitions->tail != nullptr)
    {
        tail.init(partitions->tail);
        tailOutput.resize(tailLength);
        tailPrecalculated.resize(tailLength);
        backgroundInput.resize(tailLength);
    }

    // tailInput exists only when some tail does; otherwise process stops after the head.
    if (tail0Precalculated.length > 0 || tailPrecalculated.length > 0)
        tailInput.resize(tailLength);

    initialised = true;
    tailInputFill = 0;
    precalculatedPos = 0;
    return true;
}

void DoubleConvolver::process(const float* input, float* output, int numSamples) noexcept
{
    if (!initialised)
        return;

    head.process(input, output, numSamples);

    if (tailInput.length == 0)
        return;

    const int H = headBlockSize;
    const int T = tailBlockSize;
    int processed = 0;

    while (processed < numSamples)
    {
        // A chunk never crosses an H boundary; for example, with H = 512 and 300 samples gathered,
        // it takes at most 212.
        const int chunk = std::min(numSamples - processed, H - tailInputFill % H);

        // The precalculated buffers hold output computed during the previous tail block, read at
        // the same position.
        if (tail0Precalculated.length > 0)
            for (int k = 0; k < chunk; ++k)
                output[processed + k] += tail0Precalculated.data[precalculatedPos + k];

        if (tailPrecalculated.length > 0)
            for (int k = 0; k < chunk; ++k)
                output[processed + k] += tailPrecalculated.data[precalculatedPos + k];

        precalculatedPos += chunk;

        std::memcpy(tailInput.data + tailInputFill, input + processed,
                    static_cast<std::size_t>(chunk) * sizeof(float));
        tailInputFill += chunk;

        // Each full H of input goes through tail0 into the matching offset of tail0Output. At T
        // the buffers swap, so the previous precalculated buffer is overwritten next.
        if (tail0Precalculated.length > 0 && tailInputFill % H == 0)
        {
            const int offset = tailInputFill - H;
            tail0.process(tailInput.data + offset, tail0Output.data + offset, H);

            if (tailInputFill == T)
                tail0Precalculated.swap(tail0Output);
        }

        // At each full block: wait for the last job, play its result next, copy this block and
        // start a new job. The result therefore sounds two blocks after its input, matching the
        // tail's 2T offset.
        if (tailPrecalculated.length > 0 && tailInputFill == T &&
            backgroundInput.length == tailInput.length && tailOutput.length == tailInput.length)
        {
            awaitTailJob();
            tailPrecalculated.swap(tailOutput);
            std::memcpy(backgroundInput.data, tailInput.data, static_cast<std::size_t>(T) * sizeof(float));
            beginTailJob();
        }

        if (tailInputFill == T)
        {
            tailInputFill = 0;
            precalculatedPos = 0;
        }

        processed += chunk;
    }
}

void DoubleConvolver::beginTailJob() noexcept
{
    // In this base the job runs synchronously, inside process.
    runTailJob();
}

void DoubleConvolver::awaitTailJob() noexcept {}

void DoubleConvolver::runTailJob() noexcept
{
    tail.process(backgroundInput.data, tailOutput.data, tailBlockSize);
}
} // namespace vortel
