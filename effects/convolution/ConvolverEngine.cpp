#include "effects/convolution/ConvolverEngine.h"

#include "effects/dsp/EffectRamp.h"

#include "RavoBinaryData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vortel
{
namespace
{
// Sizes a buffer to a shape, reallocating only when the shape differs, and clears it.
void sizeAndClear(juce::AudioBuffer<float>& buffer, int channels, int frames)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != frames)
        buffer.setSize(channels, frames);
    buffer.clear();
}
} // namespace

ConvolverEngine::ConvolverEngine() : juce::Thread("ConvolverEngineParameters")
{
    jumpTo(wetGain, 1.0f);
    formatManager.registerBasicFormats();
    left = std::make_unique<Convolver>();
    right = std::make_unique<Convolver>();
}

ConvolverEngine::~ConvolverEngine()
{
    if (isThreadRunning())
        stopThread(threadStopTimeoutMs);

    formatManager.clearFormats();
    reader.reset();
    right.reset();
    left.reset();
}

void ConvolverEngine::loadEmbeddedImpulseResponse(double newHostSampleRate, int blockSize, float gain)
{
    if (!waitWhileLoading())
        return;

    ready = false;
    loading = true;

    auto stream = std::make_unique<juce::MemoryInputStream>(
        RavoBinaryData::Coilvane_stereo_wav, static_cast<size_t>(RavoBinaryData::Coilvane_stereo_wavSize),
        false);
    reader.reset(formatManager.createReaderFor(std::move(stream)));

    if (reader == nullptr)
    {
        loading = false;
        return;
    }

    const auto channels = static_cast<int>(reader->numChannels);
    const auto frames = static_cast<int>(reader->lengthInSamples);
    sizeAndClear(fileBuffer, channels, frames);
    reader->read(&fileBuffer, 0, frames, 0, true, true);

    loading = false;
    loadImpulseResponse(fileBuffer, reader->sampleRate, newHostSampleRate, blockSize, gain);
    loading = false;
}

void ConvolverEngine::loadImpulseResponse(const juce::AudioBuffer<float>& buffer, double newFileSampleRate,
                                          double newHostSampleRate, int blockSize, float gain)
{
    if (!waitWhileLoading())
        return;

    ready = false;
    loading = true;

    wetGain.reset(newHostSampleRate, wetGainRampSeconds);

    if (blockSize < 0)
        headBlockSize = 128;
    else if (blockSize <= 1)
        headBlockSize = 1;
    else
        headBlockSize = nextPowerOfTwo(blockSize);

    tailBlockSize = std::max(minimumTailBlockSize, 2 * headBlockSize);

    if (blockSize > workBuffer.getNumSamples())
    {
        workBuffer.setSize(2, blockSize + 1);
        workBuffer.clear();
    }

    hostSampleRate = newHostSampleRate;
    channelCount = buffer.getNumChannels();
    fileSampleRate = newFileSampleRate;
    irLength = buffer.getNumSamples();

    sizeAndClear(irBuffer, channelCount, irLength);
    const int copiedChannels = std::min(channelCount, 2);
    for (int ch = 0; ch < copiedChannels; ++ch)
        irBuffer.copyFrom(ch, 0, buffer, ch, 0, irLength);

    if (gain > 0.0f)
    {
        irBuffer.applyGain(gain);
    }
    else
    {
        double g = std::numeric_limits<double>::infinity();

        for (int ch = 0; ch < copiedChannels; ++ch)
        {
            const float* x = irBuffer.getReadPointer(ch);
            double energy = 0.0;
            for (int i = 0; i < irLength; ++i)
                energy += static_cast<double>(x[i] * x[i]);

            const double channelGain =
                energy > 0.0 ? 1.0 / std::sqrt(energy) : std::numeric_limits<double>::infinity();
            g = std::min(g, channelGain);
        }

        irBuffer.applyGain(juce::jlimit(minimumAutoGain, maximumAutoGain, static_cast<float>(g)));
    }

    resampleImpulseResponse();

    // The old convolvers go right after their replacements exist, stopping their threads.
    left = std::make_unique<Convolver>();
    right = std::make_unique<Convolver>();

    const int length = processedBuffer.getNumSamples();
    const bool leftDone = left->init(headBlockSize, tailBlockSize, processedBuffer.getReadPointer(0), length);
    const bool rightDone = right->init(headBlockSize, tailBlockSize,
                                       processedBuffer.getReadPointer(channelCount > 1 ? 1 : 0), length);

    if (leftDone && rightDone)
    {
        ready = true;
        loading = false;
    }
}

void ConvolverEngine::resampleImpulseResponse()
{
    if (std::abs(fileSampleRate - hostSampleRate) < 1e-6)
    {
        processedBuffer.makeCopyOf(irBuffer);
        return;
    }

    const double ratio = fileSampleRate / hostSampleRate;
    const auto newLength = static_cast<int>(std::ceil(static_cast<double>(irLength) / ratio));

    processedBuffer.setSize(irBuffer.getNumChannels(), newLength);
    processedBuffer.clear();

    leftInterpolator.reset();
    leftInterpolator.process(ratio, irBuffer.getReadPointer(0), processedBuffer.getWritePointer(0),
                             newLength);

    if (channelCount > 1)
    {
        rightInterpolator.reset();
        rightInterpolator.process(ratio, irBuffer.getReadPointer(1), processedBuffer.getWritePointer(1),
                                  newLength);
    }

    processedBuffer.applyGain(static_cast<float>(ratio));
}

bool ConvolverEngine::waitWhileLoading()
{
    for (int attempt = 0; attempt < loadWaitCount && loading; ++attempt)
        juce::Time::waitForMillisecondCounter(juce::Time::getMillisecondCounter() +
                                              static_cast<juce::uint32>(loadWaitStepMs));

    return !loading;
}

void ConvolverEngine::process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (!ready)
        return;

    // A block never exceeds the work buffer; a longer call is taken in pieces.
    const int capacity = workBuffer.getNumSamples();
    if (capacity <= 0)
        return;

    float* channel0 = buffer.getWritePointer(0);
    float* channel1 = buffer.getWritePointer(1);
    float* work0 = workBuffer.getWritePointer(0);
    float* work1 = workBuffer.getWritePointer(1);
    const bool convolving = left != nullptr && right != nullptr && left->initialised && right->initialised;

    for (int start = 0; start < numSamples; start += capacity)
    {
        const int n = std::min(capacity, numSamples - start);
        float* in0 = channel0 + start;
        float* in1 = channel1 + start;

        if (convolving)
        {
            left->process(in0, work0, n);
            right->process(in1, work1, n);
        }
        else
        {
            std::copy(in0, in0 + n, work0);
            std::copy(in1, in1 + n, work1);
        }

        for (int i = 0; i < n; ++i)
        {
            const float w = wetGain.next();
            in0[i] = w * work0[i];
            in1[i] = w * work1[i];
        }
    }
}

void ConvolverEngine::timerCallback() {}

void ConvolverEngine::run() {}
} // namespace vortel
