// The audio block: MIDI learn, the deferred parameter push, host tempo and position,
// the voices, background hiss, the chorus, the four effects and the soft clipper.
#include "core/RavoProcessor.h"

#include "core/SoftClipper.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double defaultTempoBpm = 120.0;
// A quarter-note position this far from zero is no real song (thousands of years at
// 120 bpm) and would overflow the integers the arpeggiator and the LFO count in.
constexpr double maximumUsablePpq = 1.0e12;
constexpr int numMidiChannels = 16;
} // namespace

void RavoProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.clear(ch, 0, n);

    // Values set since the last block become the smoothers' targets (a block after none
    // has nothing to hand over), and the engine takes the changes queued since, in the
    // order they were made.
    updateSmootherTargets();
    applyPendingEngineChanges();

    if (juce::JUCEApplicationBase::isStandaloneApp())
        filterMidiChannel(midi, getMidiChannel());

    if (n > 0 && !midi.isEmpty())
    {
        // The host hears of a learned controller from the message thread.
        if (midiLearnControllers.applyControllers(midi, midiLearnParameterIndex, parameters.all))
            controllerLearned.store(true, std::memory_order_relaxed);
        // Learned controllers queue their engine values like any other change; they take
        // effect here, before the push and the notes of this block.
        applyPendingEngineChanges();
    }

    if (takeParametersChanged())
    {
        pushParametersToEngine();
        // Parameters moved by MIDI learn in this block reach their smoothers now.
        updateSmootherTargets();
    }

    followHostPosition();

    if (!isBypassed() && numChannels > 0)
    {
        if (takeAllNotesOffRequest())
            for (int channel = 1; channel <= numMidiChannels; ++channel)
                midi.addEvent(juce::MidiMessage::allNotesOff(channel), 0);

        // Tracks the keys the block's MIDI plays and merges in the on-screen keyboard's.
        if (keyboardActivity.take() || !midi.isEmpty())
            keyboardState.processNextMidiBuffer(midi, 0, n, true);
        engine.processBlock(buffer, midi);

        float* left = buffer.getWritePointer(0);
        addHiss(left, n);
        activeModuleOrder = moduleOrder.load();

        if (getTotalNumOutputChannels() == 2 && numChannels > 1)
        {
            float* right = buffer.getWritePointer(1);
            if (!buffer.hasBeenCleared())
                juce::FloatVectorOperations::copy(right, left, n);
            runStereoStages(left, right, n);
        }
        else
        {
            // One output channel: the stereo stages run on it and on a copy that stands
            // in for the right channel, so each runs once per sample and keeps its state.
            for (int offset = 0; offset < n; offset += monoScratchSize)
            {
                const int count = std::min(monoScratchSize, n - offset);
                std::copy(left + offset, left + offset + count, monoScratch.begin());
                runStereoStages(left + offset, monoScratch.data(), count);
            }
        }
    }

    midi.clear();
}

void RavoProcessor::updateSmootherTargets() noexcept
{
    // Lowered before the values are read: a change that lands during the hand-over raises
    // it again, and the next block hands that value over. A plain read first spares the
    // blocks with nothing to hand over the locked exchange.
    if (smootherTargetsStale.load(std::memory_order_relaxed) &&
        smootherTargetsStale.exchange(false, std::memory_order_acq_rel))
        parameters.updateSmoothers();
}

void RavoProcessor::runStereoStages(float* left, float* right, int numSamples) noexcept
{
    runChorus(left, right, numSamples);
    runEffects(left, right, numSamples);

    if (isSoftClipOn())
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = softClipSample(left[i]);
            right[i] = softClipSample(right[i]);
        }
}

void RavoProcessor::followHostPosition()
{
    auto* head = getPlayHead();
    if (head == nullptr)
        return;
    const auto position = head->getPosition();
    if (!position.hasValue())
        return;

    // One rule for whatever the host reports, shared by the arpeggiator, the LFO and the
    // echo: a tempo that is missing, not finite or not positive counts as 120, a position
    // that is missing, not finite or beyond any real song as 0. The arpeggiator and the
    // LFO turn both into integers, which a NaN, an infinity or a value past the integers'
    // range would make undefined.
    const auto usablePosition = [](double ppqPosition)
    { return std::isfinite(ppqPosition) && std::abs(ppqPosition) < maximumUsablePpq; };
    const double hostTempo = position->getBpm().orFallback(defaultTempoBpm);
    const double tempo = std::isfinite(hostTempo) && hostTempo > 0.0 ? hostTempo : defaultTempoBpm;
    const double hostPpq = position->getPpqPosition().orFallback(0.0);
    const double ppq = usablePosition(hostPpq) ? hostPpq : 0.0;
    const bool playing = position->getIsPlaying();

    auto& e = engine.engine;
    if (parameters.arpeggiatorEnable->get())
    {
        // A loop with an unusable point counts as no loop.
        const auto loop = position->getLoopPoints();
        if (position->getIsLooping() && loop.hasValue() && usablePosition(loop->ppqStart) &&
            usablePosition(loop->ppqEnd))
            e.arpeggiator.setHostLoop(loop->ppqStart, loop->ppqEnd, loop->ppqEnd > loop->ppqStart);
        else
            e.arpeggiator.setHostLoop(0.0, 0.0, false);
        e.arpeggiator.syncToHost(ppq, tempo, playing);
    }

    if (parameters.lfoSync->get())
        e.lfo.syncToHost(ppq, tempo, playing);

    echo.setHostTempo(tempo);
}

void RavoProcessor::addHiss(float* left, int numSamples) noexcept
{
    const int level = backgroundNoise.load(std::memory_order_relaxed);
    if (level <= 0)
        return;

    auto& age = parameters.age->valueSmoother;
    auto& volume = parameters.volume->valueSmoother;
    const auto scale = static_cast<float>(level);
    constexpr int slice = BbdChorus::blockSlice;
    float noise[slice];
    for (int start = 0; start < numSamples; start += slice)
    {
        const int count = std::min(slice, numSamples - start);
        float* const l = left + start;
        hissNoise.fill(noise, count);

        // Smoothers at rest return the same values at every step: one level serves.
        if (age.countdown <= 0 && volume.countdown <= 0)
        {
            const float a0 = age.current;
            const float a1 = age.target;
            const float w = volume.target;
            const float hissLevel = a1 * a0 * 0.0002f + 0.00001f + w * w * 0.00015f;
            for (int i = 0; i < count; ++i)
                l[i] += scale * (noise[i] * hissLevel);
            continue;
        }
        for (int i = 0; i < count; ++i)
        {
            const float a0 = age.current;
            const float a1 = age.next();
            const float w = volume.next();
            const float hissLevel = a1 * a0 * 0.0002f + 0.00001f + w * w * 0.00015f;
            l[i] += scale * (noise[i] * hissLevel);
        }
    }
}

void RavoProcessor::runChorus(float* left, float* right, int numSamples) noexcept
{
    // Per sample: the wet amount, the noise into the chorus input (never into the dry
    // path), the chorus, then the mix. Each smoother and generator advances once per
    // sample as before; the chorus takes a slice at a time, which is cheaper.
    auto& noise = parameters.chorusNoise->valueSmoother;
    constexpr int slice = BbdChorus::blockSlice;
    for (int start = 0; start < numSamples; start += slice)
    {
        const int count = std::min(slice, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;
        float wetAmount[slice], inLeft[slice], inRight[slice], wetLeft[slice], wetRight[slice];
        float noiseSamples[slice];
        chorusNoise.fill(noiseSamples, count);

        // Smoothers at rest return the same values at every step: one wet amount and one
        // noise level serve the whole slice.
        if (chorusWet.countdown <= 0 && noise.countdown <= 0)
        {
            const float c0 = noise.current;
            const float c1 = noise.target;
            const float level = c1 * c0 * 0.1f;
            for (int i = 0; i < count; ++i)
            {
                const float z = noiseSamples[i] * level;
                inLeft[i] = l[i] + z;
                inRight[i] = r[i] + z;
            }
            chorus.processBlock(inLeft, inRight, wetLeft, wetRight, count);
            const float u = chorusWet.target;
            for (int i = 0; i < count; ++i)
            {
                l[i] = (u * wetLeft[i] + (1.0f - u) * l[i]) * (1.0f + 2.0f * u);
                r[i] = (u * wetRight[i] + (1.0f - u) * r[i]) * (1.0f + 2.0f * u);
            }
            continue;
        }

        for (int i = 0; i < count; ++i)
        {
            wetAmount[i] = chorusWet.next();
            const float c0 = noise.current;
            const float c1 = noise.next();
            const float z = noiseSamples[i] * (c1 * c0 * 0.1f);
            inLeft[i] = l[i] + z;
            inRight[i] = r[i] + z;
        }

        chorus.processBlock(inLeft, inRight, wetLeft, wetRight, count);

        for (int i = 0; i < count; ++i)
        {
            const float u = wetAmount[i];
            l[i] = (u * wetLeft[i] + (1.0f - u) * l[i]) * (1.0f + 2.0f * u);
            r[i] = (u * wetRight[i] + (1.0f - u) * r[i]) * (1.0f + 2.0f * u);
        }
    }
}

void RavoProcessor::runEffects(float* left, float* right, int numSamples) noexcept
{
    auto& p = parameters;
    for (const int id : activeModuleOrder)
    {
        switch (id)
        {
        case 0:
            echo.process(left, right, numSamples, *p.echoMix, *p.echoEnable);
            break;
        case 1:
            drive.process(left, right, numSamples, *p.driveMix, *p.driveEnable);
            break;
        case 2:
            phaser.process(left, right, numSamples, *p.phaserMix, *p.phaserEnable);
            break;
        case 3:
            spring.process(left, right, numSamples, *p.springMix, *p.springEnable);
            break;
        default:
            break;
        }
    }
}
