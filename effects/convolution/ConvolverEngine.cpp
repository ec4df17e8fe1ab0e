/*
 * Turns an impulse response, either the embedded WAV or a caller's buffer, into a shared
 * LoadedResponse and runs stereo blocks through two Convolvers built from it. makeResponse sets
 * the head and tail block sizes, copies up to two channels, applies a fixed or energy-based gain,
 * resamples to the host rate and partitions each channel. embeddedResponse caches those results
 * per rate, block size and gain behind a static mutex. Each load first waits out any load in
 * progress through the loading flag, clears ready and passes the response to use, which installs
 * fresh Convolvers and sets ready once both take their partitions. process works only while ready
 * and scales its output by the ramped wet gain.
 */
#include "effects/convolution/ConvolverEngine.h"

#include "effects/dsp/EffectRamp.h"

#include "RavoBinaryData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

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
    left = std::make_unique<Convolver>();
    right = std::make_unique<Convolver>();
}

ConvolverEngine::~ConvolverEngine()
{
    // Nothing starts this thread; were it running, its stop would wait for it to end.
    if (isThreadRunning())
        stopThread(-1);

    right.reset();
    left.reset();
}

EmbeddedRecording ConvolverEngine::decodeEmbeddedRecording()
{
    EmbeddedRecording recording;
    juce::WavAudioFormat wav;
    // The stream reads the embedded bytes in place without copying them, and the reader takes
    // ownership of it; with true, the stream is also deleted when the WAV cannot be opened.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(
        new juce::MemoryInputStream(RavoBinaryData::Coilvane_stereo_wav,
                                    static_cast<size_t>(RavoBinaryData::Coilvane_stereo_wavSize), false),
        true));
    // A recording with no channels is what embeddedResponse treats as a failed decode.
    if (reader == nullptr)
        return recording;

    const auto channels = static_cast<int>(reader->numChannels);
    const auto frames = static_cast<int>(reader->lengthInSamples);
    sizeAndClear(recording.samples, channels, frames);
    // Reads every frame from the file's start into the buffer's start, taking both the reader's
    // left and right channels.
    reader->read(&recording.samples, 0, frames, 0, true, true);
    recording.sampleRate = reader->sampleRate;
    recording.bitsPerSample = reader->bitsPerSample;
    return recording;
}

std::shared_ptr<const LoadedResponse> ConvolverEngine::embeddedResponse(double hostSampleRate, int blockSize,
                                                                        float gain)
{
    // One entry per rate, block size and gain in use. The lock is held while an entry is
    // made, so instances prepared at once on several threads make each response once.
    struct Key
    {
        double rate;
        int block;
        float gain;
        bool operator<(const Key& other) const
        {
            return std::tie(rate, block, gain) < std::tie(other.rate, other.block, other.gain);
        }
    };
    static std::mutex lock;
    static std::map<Key, std::weak_ptr<const LoadedResponse>> made;

    const std::lock_guard<std::mutex> guard(lock);
    // Keys compare exactly, so 48000.0 and 48000.0000001 get separate entries, and so do gains of
    // −1 and 0.
    const Key key{hostSampleRate, blockSize, gain};
    // made[key] inserts an empty weak_ptr when the key is new; lock then yields null, as it does
    // for an expired entry, and a fresh response is made.
    if (auto living = made[key].lock())
        return living;

    const auto recording = decodeEmbeddedRecording();
    // Nothing is stored on failure; the empty entry just inserted counts as expired and goes in a
    // later sweep.
    if (recording.samples.getNumChannels() == 0)
        return nullptr;

    auto ready = makeResponse(recording.samples, recording.sampleRate, hostSampleRate, blockSize, gain);
    // Entries nobody holds any more are dropped as new ones are made.
    for (auto entry = made.begin(); entry != made.end();)
        entry = entry->second.expired() ? made.erase(entry) : std::next(entry);
    // The map holds only a weak reference, so once the last engine drops the response, the next
    // call remakes it.
    made[key] = ready;
    return ready;
}

std::shared_ptr<const LoadedResponse> ConvolverEngine::makeResponse(const juce::AudioBuffer<float>& buffer,
                                                                    double newFileSampleRate,
                                                                    double newHostSampleRate, int blockSize,
                                                                    float gain)
{
    auto made = std::make_shared<LoadedResponse>();

    // For example, −1 gives a head of 128, 0 or 1 gives 1, and 300 is raised to a power of two.
    if (blockSize < 0)
        made->headBlockSize = 128;
    else if (blockSize <= 1)
        made->headBlockSize = 1;
    else
        made->headBlockSize = nextPowerOfTwo(blockSize);
    // A head of 512 gives a tail of 8192, and a head of 8192 gives 16384.
    made->tailBlockSize = std::max(minimumTailBlockSize, 2 * made->headBlockSize);

    made->hostSampleRate = newHostSampleRate;
    made->channelCount = buffer.getNumChannels();
    made->fileSampleRate = newFileSampleRate;
    const int irLength = buffer.getNumSamples();
    made->irLength = irLength;
    const int channelCount = made->channelCount;

    juce::AudioBuffer<float> irBuffer;
    sizeAndClear(irBuffer, channelCount, irLength);
    // Only the first two channels are copied; any further channels of irBuffer stay silent.
    const int copiedChannels = std::min(channelCount, 2);
    for (int ch = 0; ch < copiedChannels; ++ch)
        irBuffer.copyFrom(ch, 0, buffer, ch, 0, irLength);

    if (gain > 0.0f)
    {
        irBuffer.applyGain(gain);
    }
    else
    {
        // Each channel's gain is 1/√energy, and the smallest one is kept, so the loudest channel
        // reaches unit energy. For example, energies 4 and 1 give 0.5. A silent channel gives
        // infinity and never wins, and all-silent input clamps to maximumAutoGain.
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

    auto& processedBuffer = made->processedBuffer;
    // Rates within 1e-6 of each other count as equal, and the buffer is moved without resampling.
    if (std::abs(newFileSampleRate - newHostSampleRate) < 1e-6)
    {
        processedBuffer = std::move(irBuffer);
    }
    else
    {
        const double ratio = newFileSampleRate / newHostSampleRate;
        // For example, a 44100 Hz file at a 48000 Hz host gives a ratio of 0.91875, and 1000
        // frames become ceil(1088.4) = 1089.
        const auto newLength = static_cast<int>(std::ceil(static_cast<double>(irLength) / ratio));

        processedBuffer.setSize(irBuffer.getNumChannels(), newLength);
        processedBuffer.clear();

        juce::LagrangeInterpolator interpolator;
        interpolator.process(ratio, irBuffer.getReadPointer(0), processedBuffer.getWritePointer(0),
                             newLength);

        if (channelCount > 1)
        {
            // Resetting keeps the first channel's interpolation history out of the second channel.
            interpolator.reset();
            interpolator.process(ratio, irBuffer.getReadPointer(1), processedBuffer.getWritePointer(1),
                                 newLength);
        }

        // Resampling up adds taps that all sum in the convolution. Scaling by the ratio (0.91875
        // above) keeps the wet level about the same across rates.
        processedBuffer.applyGain(static_cast<float>(ratio));
    }

    const int length = processedBuffer.getNumSamples();
    made->left = DoubleConvolver::partition(made->headBlockSize, made->tailBlockSize,
                                            processedBuffer.getReadPointer(0), length);
    // A mono response shares the left partitions with the right channel.
    made->right = channelCount > 1 ? DoubleConvolver::partition(made->headBlockSize, made->tailBlockSize,
                                                                processedBuffer.getReadPointer(1), length)
                                   : made->left;
    return made;
}

void ConvolverEngine::loadEmbeddedImpulseResponse(double newHostSampleRate, int blockSize, float gain)
{
    // If another load is still running after the wait, the call gives up and the current response
    // stays.
    if (!waitWhileLoading())
        return;

    // Dropping a pending load keeps a later finishPendingLoad from replacing this one.
    pendingLoad.reset();
    // With ready cleared, process leaves blocks untouched while the convolvers are replaced.
    ready = false;
    loading = true;
    use(embeddedResponse(newHostSampleRate, blockSize, gain), blockSize);
}

void ConvolverEngine::loadEmbeddedImpulseResponseLater(double newHostSampleRate, int blockSize, float gain)
{
    if (!waitWhileLoading())
        return;

    // Until finishPendingLoad succeeds, process leaves audio untouched.
    ready = false;
    // The gain is re-timed here, so finishPendingLoad passes false to use.
    wetGain.reset(newHostSampleRate, wetGainRampSeconds);
    pendingLoad = PendingLoad{newHostSampleRate, blockSize, gain};
}

bool ConvolverEngine::finishPendingLoad(int blockSize)
{
    if (!pendingLoad.has_value())
        return false;

    const auto pending = *pendingLoad;
    // The load is cleared before use runs, so it stays cleared even when the response cannot be
    // made.
    pendingLoad.reset();
    loading = true;
    // The block size given now, not the stored one, decides the partitions and the work buffer.
    use(embeddedResponse(pending.hostSampleRate, blockSize, pending.gain), blockSize, false);
    return true;
}

void ConvolverEngine::loadImpulseResponse(const juce::AudioBuffer<float>& buffer, double newFileSampleRate,
                                          double newHostSampleRate, int blockSize, float gain)
{
    if (!waitWhileLoading())
        return;

    pendingLoad.reset();
    ready = false;
    loading = true;
    use(makeResponse(buffer, newFileSampleRate, newHostSampleRate, blockSize, gain), blockSize);
}

void ConvolverEngine::use(std::shared_ptr<const LoadedResponse> loaded, int blockSize, bool retimeWetGain)
{
    // With no response, ready stays false, so process keeps passing audio through unchanged.
    if (loaded == nullptr)
    {
        loading = false;
        return;
    }

    if (retimeWetGain)
        wetGain.reset(loaded->hostSampleRate, wetGainRampSeconds);

    if (blockSize > workBuffer.getNumSamples())
    {
        // The buffer grows to fit the largest block seen and never shrinks; process slices any
        // longer call to its size.
        workBuffer.setSize(2, blockSize + 1);
        workBuffer.clear();
    }

    headBlockSize = loaded->headBlockSize;
    tailBlockSize = loaded->tailBlockSize;
    hostSampleRate = loaded->hostSampleRate;
    channelCount = loaded->channelCount;
    fileSampleRate = loaded->fileSampleRate;
    irLength = loaded->irLength;

    // The old convolvers go right after their replacements exist, stopping their threads.
    left = std::make_unique<Convolver>();
    right = std::make_unique<Convolver>();
    const bool leftDone = left->init(loaded->left);
    const bool rightDone = right->init(loaded->right);
    // Holding the response keeps its embeddedResponse cache entry alive for other engines at the
    // same settings.
    response = std::move(loaded);

    // Only when both channels have taken their partitions does the engine become ready and accept
    // new loads.
    if (leftDone && rightDone)
    {
        ready = true;
        loading = false;
    }
}

bool ConvolverEngine::waitWhileLoading()
{
    // The wait lasts at most 15 × 110 ms = 1650 ms.
    for (int attempt = 0; attempt < loadWaitCount && loading; ++attempt)
        juce::Time::waitForMillisecondCounter(juce::Time::getMillisecondCounter() +
                                              static_cast<juce::uint32>(loadWaitStepMs));

    return !loading;
}

void ConvolverEngine::process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (!ready)
        return;

    // A block never exceeds the work buffer; a longer call is taken in slices.
    const int capacity = workBuffer.getNumSamples();
    // An empty work buffer means nothing was loaded yet.
    if (capacity <= 0)
        return;

    float* channel0 = buffer.getWritePointer(0);
    float* channel1 = buffer.getWritePointer(1);
    float* work0 = workBuffer.getWritePointer(0);
    float* work1 = workBuffer.getWritePointer(1);
    // Without both convolvers initialised, the dry input is copied instead, so the output is just
    // the input times the wet gain.
    const bool convolving = left != nullptr && right != nullptr && left->initialised && right->initialised;

    for (int start = 0; start < numSamples; start += capacity)
    {
        // For example, a capacity of 513 and 1024 samples give slices of 513 and 511.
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
            // One gain value per frame is shared by both channels, so they ramp together.
            const float w = wetGain.next();
            in0[i] = w * work0[i];
            in1[i] = w * work1[i];
        }
    }
}

// Empty: the timer has no work here.
void ConvolverEngine::timerCallback() {}

// Empty: the thread has no work here.
void ConvolverEngine::run() {}
} // namespace vortel
