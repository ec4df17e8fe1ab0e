/*
 * Convolves a signal with a response by uniformly partitioned FFT convolution.
 * PartitionedResponse::make transforms each B-sample partition, zero-padded to 2B, once.
 * SingleConvolver::init sizes the work buffers and a ring of input spectra with one slot per
 * partition. Each process pass transforms the input block gathered so far, adds its product with
 * partition 0 to the older blocks' products, inverse-transforms, and outputs this chunk's samples
 * plus the previous block's overlap. process writes nothing until init has run.
 */
#include "effects/convolution/SingleConvolver.h"

#include "effects/convolution/OouraFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vortel
{
namespace
{
// acc += a × b over n bins, in split complex form.
void multiplyAccumulate(ComplexBuffer& acc, const ComplexBuffer& a, const ComplexBuffer& b,
                        std::uint64_t n) noexcept
{
    float* __restrict accRe = acc.re.data;
    float* __restrict accIm = acc.im.data;
    const float* __restrict aRe = a.re.data;
    const float* __restrict aIm = a.im.data;
    const float* __restrict bRe = b.re.data;
    const float* __restrict bIm = b.im.data;

    // Complex product per bin: (aRe + i·aIm)(bRe + i·bIm) gives aRe·bRe − aIm·bIm real and aRe·bIm
    // + aIm·bRe imaginary, added into acc.
    for (std::uint64_t i = 0; i < n; ++i)
    {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}
} // namespace

SingleConvolver::SingleConvolver() : fft(std::make_unique<details::OouraFFT>()) {}

std::shared_ptr<const PartitionedResponse> PartitionedResponse::make(int blockSize, const float* ir,
                                                                     int irLength)
{
    auto made = std::make_shared<PartitionedResponse>();
    made->blockSize = blockSize;
    // Rounds up, so a short tail still gets a partition: irLength 1000 with blockSize 256 gives 4
    // segments.
    made->segmentCount =
        static_cast<int>(std::ceil(static_cast<float>(irLength) / static_cast<float>(blockSize)));
    made->complexSize = static_cast<std::uint64_t>(blockSize) + 1;

    details::OouraFFT fft;
    fft.init(static_cast<std::size_t>(2 * blockSize));
    Buffer<float> padded(static_cast<std::uint64_t>(2 * blockSize));

    for (int j = 0; j < made->segmentCount; ++j)
    {
        // The last partition may be shorter (232 samples in the example above); the rest of padded
        // stays zero from clear().
        const int n = std::min(blockSize, irLength - j * blockSize);
        padded.clear();
        std::memcpy(padded.data, ir + j * blockSize, static_cast<std::size_t>(n) * sizeof(float));

        auto spectrum = std::make_unique<ComplexBuffer>(made->complexSize);
        fft.fft(padded.data, spectrum->re.data, spectrum->im.data);
        made->segments.push_back(std::move(spectrum));
    }
    return made;
}

bool SingleConvolver::init(int newBlockSize, const float* ir, int irLength)
{
    return init(PartitionedResponse::make(newBlockSize, ir, irLength));
}

bool SingleConvolver::init(std::shared_ptr<const PartitionedResponse> partitions)
{
    response = std::move(partitions);
    blockSize = response->blockSize;
    segmentSize = 2 * blockSize;
    segmentCount = response->segmentCount;
    complexSize = response->complexSize;
    fft->init(static_cast<std::size_t>(segmentSize));
    fftBuffer.resize(static_cast<std::uint64_t>(segmentSize));

    // The input spectra live in one block, so that it comes from the allocator as fresh
    // zeroed pages: pages of a long history that no block has reached yet are not resident,
    // and an instance whose reverb never plays pays nothing for it. Many small arrays would
    // each be cleared, and kept resident, at once.
    const auto count = static_cast<std::uint64_t>(segmentCount);
    segments.clear();
    // Each slot holds complexSize real floats followed by complexSize imaginary floats, so slot j
    // starts 2·j·complexSize floats in.
    history.resize(2 * count * complexSize);
    for (std::uint64_t j = 0; j < count; ++j)
    {
        float* re = history.data + 2 * j * complexSize;
        segments.push_back(std::make_unique<ComplexBuffer>(re, re + complexSize, complexSize));
    }

    preMultiplied.re.resize(complexSize);
    preMultiplied.im.resize(complexSize);
    preMultiplied.length = complexSize;
    conv.re.resize(complexSize);
    conv.im.resize(complexSize);
    conv.length = complexSize;
    overlap.resize(static_cast<std::uint64_t>(blockSize));
    inputBuffer.resize(static_cast<std::uint64_t>(blockSize));
    current = 0;
    inputFill = 0;
    initialised = true;
    return true;
}

void SingleConvolver::process(const float* input, float* output, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (segmentCount == 0 || !initialised || numSamples < 1)
        return;

    const auto B = static_cast<std::size_t>(blockSize);
    int processed = 0;

    while (processed < numSamples)
    {
        // A chunk never crosses a block boundary: with blockSize 256, inputFill 200 and 100
        // samples, the first pass takes 56 and the next pass starts a new block with 44.
        const int chunk = std::min(numSamples - processed, blockSize - inputFill);
        const bool newBlock = inputFill == 0;

        std::memcpy(inputBuffer.data + inputFill, input + processed,
                    static_cast<std::size_t>(chunk) * sizeof(float));

        // The whole block is transformed, with samples not yet gathered still zero because
        // inputBuffer is cleared at each block's end. The zeroed second half makes the circular
        // product equal the linear convolution.
        std::memcpy(fftBuffer.data, inputBuffer.data, B * sizeof(float));
        std::memset(fftBuffer.data + B, 0, B * sizeof(float));
        auto& newest = *segments[static_cast<std::size_t>(current)];
        fft->fft(fftBuffer.data, newest.re.data, newest.im.data);

        // The older blocks' products cannot change within a block, so they are summed only on its
        // first pass. Because current steps backwards, the block i blocks older than the newest
        // sits at slot (current + i) % segmentCount.
        if (newBlock)
        {
            preMultiplied.clear();

            for (int i = 1; i < segmentCount; ++i)
                multiplyAccumulate(preMultiplied, *response->segments[static_cast<std::size_t>(i)],
                                   *segments[static_cast<std::size_t>((current + i) % segmentCount)],
                                   complexSize);
        }

        std::memcpy(conv.re.data, preMultiplied.re.data, complexSize * sizeof(float));
        std::memcpy(conv.im.data, preMultiplied.im.data, complexSize * sizeof(float));
        // The only product redone on every pass: the newest, still growing, block times partition
        // 0.
        multiplyAccumulate(conv, *response->segments[0], newest, complexSize);

        fft->ifft(fftBuffer.data, conv.re.data, conv.im.data);

        // This pass's samples sit at inputFill onward in the block's result; the previous full
        // block's tail adds on top of them.
        for (int k = 0; k < chunk; ++k)
            output[processed + k] = fftBuffer[static_cast<std::uint64_t>(inputFill + k)] +
                                    overlap[static_cast<std::uint64_t>(inputFill + k)];

        inputFill += chunk;

        if (inputFill == blockSize)
        {
            inputBuffer.clear();
            inputFill = 0;
            // The second half of the finished block's result spills into the next block's output.
            std::memcpy(overlap.data, fftBuffer.data + B, B * sizeof(float));
            // Steps back with wraparound (with 4 segments, 0 becomes 3), so the block just
            // finished ends up one slot after the newest.
            current = (current > 0 ? current : segmentCount) - 1;
        }

        processed += chunk;
    }
}
} // namespace vortel
