#pragma once

#include "effects/convolution/SingleConvolver.h"

#include <memory>

namespace vortel
{
// Convolution with a long response and no latency: a head with small partitions answers
// at once for response samples [0, T); tail0 covers [T, 2T) with the same small
// partitions, computed while its input block arrives and played one tail block later;
// tail covers the rest with partitions of T, computed as a "tail job" while the next
// block plays and played two tail blocks later. Derived classes move the tail job to
// another thread.
class DoubleConvolver
{
public:
    DoubleConvolver() = default;
    virtual ~DoubleConvolver() = default;

    DoubleConvolver(const DoubleConvolver&) = delete;
    DoubleConvolver& operator=(const DoubleConvolver&) = delete;

    // One response trimmed and partitioned for a head size and a tail size: immutable,
    // shared by every convolver of that response and those sizes.
    struct Partitions
    {
        int irLength = 0;      // after trimming; 0 for a silent response
        int headBlockSize = 0; // H
        int tailBlockSize = 0; // T
        std::shared_ptr<const PartitionedResponse> head, tail0, tail; // those that exist
    };

    // Loading thread: trims trailing samples below 1e-6, then partitions the response
    // with a head size and a tail size (each raised to a power of two).
    static std::shared_ptr<const Partitions> partition(int newHeadBlockSize, int newTailBlockSize,
                                                       const float* ir, int newIrLength);

    // Loading thread, once: partitions the response as partition does and takes it.
    // A response silent throughout leaves the convolver uninitialised. Returns true.
    bool init(int newHeadBlockSize, int newTailBlockSize, const float* ir, int newIrLength);
    // Loading thread, once: takes a partitioned response; allocates only this
    // convolver's own history and outputs. Returns true.
    bool init(std::shared_ptr<const Partitions> partitions);

    // Audio thread: writes numSamples convolved samples to output (nothing when not
    // initialised).
    void process(const float* input, float* output, int numSamples) noexcept;

    // Starts the tail job on backgroundInput; this base runs it at once.
    virtual void beginTailJob() noexcept;
    // Waits for the tail job started last; this base has nothing to wait for.
    virtual void awaitTailJob() noexcept;

    // The tail job itself: the large-partition convolution of one tail block.
    void runTailJob() noexcept;

    bool initialised = false;
    int irLength = 0;         // response length after trimming
    int headBlockSize = 0;    // H
    int tailBlockSize = 0;    // T
    int tailInputFill = 0;    // samples gathered towards the next tail block
    int precalculatedPos = 0; // read position in the precalculated tail outputs
    SingleConvolver head;     // response [0, T), partitions of H
    SingleConvolver tail0;    // response [T, 2T), partitions of H
    SingleConvolver tail;     // response from 2T on, partitions of T
    Buffer<float> tail0Output, tail0Precalculated;
    Buffer<float> tailOutput, tailPrecalculated;
    Buffer<float> tailInput;       // input gathered for the tails
    Buffer<float> backgroundInput; // the copy the tail job works on

    // Threshold below which trailing response samples are dropped.
    static constexpr float trimThreshold = 1e-6f;
};
} // namespace vortel
