#pragma once

#include "effects/convolution/AudioFFTImpl.h"
#include "effects/convolution/ConvolutionBuffers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vortel
{
// The spectra of a response cut into partitions of one size, zero-padded to twice that
// size: what a convolver multiplies its input blocks with. Never changed once made, so
// any number of convolvers may share one.
struct PartitionedResponse
{
    int blockSize = 0;             // B
    int segmentCount = 0;          // partitions
    std::uint64_t complexSize = 0; // B + 1 bins
    std::vector<std::unique_ptr<ComplexBuffer>> segments;

    // Loading thread: partitions the response into blocks of blockSize (a power of two).
    static std::shared_ptr<const PartitionedResponse> make(int blockSize, const float* ir, int irLength);
};

// Uniformly partitioned FFT convolution without latency: the response is cut into
// partitions of B samples, and every call, even for part of a block, transforms the
// block gathered so far and answers at once. One FFT of 2B each way per call plus one
// multiply-accumulate pass per partition once per block.
class SingleConvolver
{
public:
    SingleConvolver();
    virtual ~SingleConvolver() = default;

    SingleConvolver(const SingleConvolver&) = delete;
    SingleConvolver& operator=(const SingleConvolver&) = delete;

    // Loading thread, once on a new instance: partitions the response into blocks of
    // blockSize (a power of two). Allocates. Returns true.
    bool init(int newBlockSize, const float* ir, int irLength);
    // Loading thread, once on a new instance: takes already partitioned spectra, shared
    // with whoever else holds them. Allocates its own history only. Returns true.
    bool init(std::shared_ptr<const PartitionedResponse> partitions);

    // Audio (or tail) thread: convolves numSamples input samples into output. Writes
    // nothing when there is nothing to convolve.
    void process(const float* input, float* output, int numSamples) noexcept;

    bool initialised = false;
    int blockSize = 0;                                    // B
    int segmentSize = 0;                                  // 2B, the FFT length
    int segmentCount = 0;                                 // partitions of the response
    std::uint64_t complexSize = 0;                        // B + 1 bins
    int current = 0;                                      // slot of the newest input block in segments
    int inputFill = 0;                                    // samples gathered in the current input block
    Buffer<float> history;                                // holds every entry of segments
    std::vector<std::unique_ptr<ComplexBuffer>> segments; // spectra of the last input blocks
    std::shared_ptr<const PartitionedResponse> response;  // spectra of the partitions
    ComplexBuffer preMultiplied{0};                       // the older blocks' products, once per block
    ComplexBuffer conv{0};                                // spectrum of the current output block
    Buffer<float> fftBuffer;                              // 2B samples
    Buffer<float> overlap;                                // second half of the last full block's result
    Buffer<float> inputBuffer;                            // B samples of the current input block
    std::unique_ptr<details::AudioFFTImpl> fft;
};
} // namespace vortel
