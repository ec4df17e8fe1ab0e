/*
 * Runs a low-frequency oscillator from a 32-bit phase counter that wraps once per cycle and moves
 * a whole chunk of 16 samples per step, either at a free rate in Hz or at a rate set by a cycle
 * length in beats and the host tempo. evaluate turns the phase into one of six shapes; sample and
 * hold draws a new value when the phase wrapped during the last advance, so advance or
 * advanceChunks runs before each evaluate. A delay fade, started by trigger and stepped once per
 * evaluate, is read through delayGain. prepare must follow a rate change, since both increments
 * and the fade step depend on it.
 */
#include "engine/synclfo.h"

#include <algorithm>
#include <cmath>

namespace ravo
{
namespace
{
constexpr double phaseSpan = 4294967296.0; // 2^32: one cycle of the phase counter

// Synchronised cycle lengths in beats, shortest first; LFOSTEP i selects entry 23 - i.
constexpr double syncLengthsBeats[SyncLfo::syncLengthCount] = {
    0.0625, 1.0 / 12.0, 0.09375, 0.125, 1.0 / 6.0, 0.1875, 0.25, 1.0 / 3.0, 0.375, 0.5,  2.0 / 3.0, 0.75,
    1.0,    4.0 / 3.0,  1.5,     2.0,   8.0 / 3.0, 3.0,    4.0,  8.0,       12.0,  16.0, 24.0,      32.0};

// Free rates in Hz at LFORATE 0, 1, ..., 10 (roughly exponential, 0.02 Hz to 30 Hz).
constexpr float freeRatesHz[SyncLfo::freeRateCount] = {0.02f,      0.05681517f, 0.1613982f, 0.45849335f,
                                                       1.3024689f, 3.7f,        5.623227f,  8.546131f,
                                                       12.988334f, 19.739555f,  30.0f};

constexpr uint32_t sampleAndHoldMultiplier = 259u;
constexpr double signedToUnit = 1.0 / 2147483648.0; // 2^-31

// A phase step as a signed 32-bit value, saturated instead of overflowing.
int32_t toIncrement(double step) noexcept
{
    // Clamping first keeps the cast defined for any step, however high the rate or low the sample
    // rate.
    step = std::clamp(step, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(step);
}
} // namespace

SyncLfo::SyncLfo()
{
    // 2^32 per cycle over 60 seconds is 2^30 / 15, so baseIncrement times bpm is the per-sample
    // step: 1 beat, 120 bpm, 48 kHz gives 2^30 * 120 / 720000, about 178957.
    baseIncrement = std::ldexp(1.0, 30) / (beats * 15.0 * sampleRate);
}

void SyncLfo::prepare(double internalSampleRate)
{
    sampleRate = internalSampleRate;
    updateSyncIncrement();
    updateFadeIncrement();
}

void SyncLfo::reset()
{
    phase = 0;
    // All ones compares above any other phase, so the first sample-and-hold evaluate after a reset
    // draws a value.
    previousPhase = 0xFFFFFFFFu;
    randomState = initialRandomState;
    value = 0.0f;
}

void SyncLfo::setSyncIndex(int index)
{
    if (index < 0 || index >= syncLengthCount)
        return;
    // Index 0 picks the last entry, 32 beats; out-of-range indices leave the length unchanged.
    beats = syncLengthsBeats[syncLengthCount - 1 - index];
    updateSyncIncrement();
}

void SyncLfo::setFrequency(float hz)
{
    freeIncrement = toIncrement(static_cast<double>(hz) * phaseSpan / sampleRate);
}

void SyncLfo::setDelayTime(float seconds)
{
    delayTime = seconds;
    updateFadeIncrement();
}

void SyncLfo::trigger(bool running)
{
    fadeRunning = running;
    // A delay below the minimum starts the fade already complete.
    fade = (running && delayTime < minimumDelaySeconds) ? 1.0f : 0.0f;
}

void SyncLfo::setManualTrigger(bool on)
{
    // Switching off always stops the fade; switching on restarts it only on a rising edge or when
    // it is not running.
    if (!on)
        trigger(false);
    else if (!manualTriggerOn || !fadeRunning)
        trigger(true);
    manualTriggerOn = on;
}

void SyncLfo::setFadeComplete()
{
    fade = 1.0f;
    fadeRunning = true;
}

void SyncLfo::setTriggerMode(int mode)
{
    switch (mode)
    {
    case manual:
        trigger(false);
        break;
    case automatic:
        trigger(true);
        break;
    case modWheel:
        setFadeComplete();
        break;
    default:
        break;
    }
}

float SyncLfo::delayGain() const noexcept
{
    if (fade >= 1.0f)
        return 1.0f;
    // The gain stays 0 for the first two thirds of the fade, then rises linearly: fade 0.8 gives
    // 0.4.
    return std::max(0.0f, 3.0f * fade - 2.0f);
}

void SyncLfo::syncToHost(double ppq, double hostBpm, bool playing)
{
    if (playing)
    {
        // ppq 5.5 with a 2-beat cycle gives 2.75 cycles, so the phase becomes 0.75 * 2^32,
        // 0xC0000000.
        const double cycles = ppq / beats;
        const double fraction = cycles - std::floor(cycles);
        // Rounding can give exactly 2^32; the mask folds it back to 0.
        phase = static_cast<uint32_t>(static_cast<uint64_t>(fraction * phaseSpan) & 0xFFFFFFFFu);
    }
    bpm = hostBpm;
    syncIncrement = toIncrement(bpm * baseIncrement);
}

void SyncLfo::advance(bool synced) noexcept
{
    previousPhase = phase;
    const auto step = static_cast<uint32_t>(synced ? syncIncrement : freeIncrement);
    phase += static_cast<uint32_t>(samplesPerChunk) * step; // wraps modulo 2^32
}

void SyncLfo::advanceChunks(int count, bool synced) noexcept
{
    // The phase wraps modulo 2^32, so count steps add up exactly.
    const auto step = static_cast<uint32_t>(samplesPerChunk) *
                      static_cast<uint32_t>(synced ? syncIncrement : freeIncrement);
    // previousPhase ends one step behind phase, as after count calls of advance, so a wrap in the
    // last chunk is still seen.
    previousPhase = phase + static_cast<uint32_t>(count - 1) * step;
    phase = previousPhase + step;
}

float SyncLfo::evaluate(int shape) noexcept
{
    const double h = static_cast<double>(phase) / phaseSpan;
    const double l = 2.0 * h - 1.0;

    switch (shape)
    {
    case triangle:
        value = static_cast<float>(1.0 - 4.0 * std::abs(h - 0.5));
        break;
    case sine:
        value = static_cast<float>(4.0 * l * (1.0 - std::abs(l)));
        break;
    case square:
        value = phase < 0x80000000u ? 1.0f : -1.0f;
        break;
    case sawUp:
        value = static_cast<float>(l);
        break;
    case sawDown:
        value = static_cast<float>(1.0 - 2.0 * h);
        break;
    case sampleAndHold:
        // A wrap shows as the phase falling below the value recorded by the last advance.
        if (phase < previousPhase)
        {
            randomState *= sampleAndHoldMultiplier;
            // The state read as signed and scaled by 2^-31 lies in -1 up to just under 1.
            value = static_cast<float>(static_cast<double>(static_cast<int32_t>(randomState)) * signedToUnit);
        }
        break;
    default:
        break;
    }

    if (fade < 1.0f && fadeRunning)
        fade = std::min(1.0f, fade + fadeIncrement);

    return value;
}

float SyncLfo::freeRateHz(float rateControl) noexcept
{
    if (rateControl <= 0.0f)
        return freeRatesHz[0];
    if (rateControl >= 10.0f)
        return freeRatesHz[freeRateCount - 1];
    // Rates interpolate linearly between table entries: 2.5 gives 0.1614 + 0.5 * 0.2971, about
    // 0.310 Hz.
    const int i = static_cast<int>(rateControl);
    const float t = rateControl - static_cast<float>(i);
    return freeRatesHz[i] + t * (freeRatesHz[i + 1] - freeRatesHz[i]);
}

double SyncLfo::syncLengthBeats(int entry) noexcept
{
    return syncLengthsBeats[std::clamp(entry, 0, syncLengthCount - 1)];
}

void SyncLfo::updateSyncIncrement() noexcept
{
    baseIncrement = std::ldexp(1.0, 30) / (beats * 15.0 * sampleRate);
    syncIncrement = toIncrement(baseIncrement * bpm);
}

void SyncLfo::updateFadeIncrement() noexcept
{
    // One step per chunk of 16 samples, so a fade from 0 to 1 takes delayTime seconds.
    if (delayTime >= minimumDelaySeconds)
        fadeIncrement = static_cast<float>(samplesPerChunk / (static_cast<double>(delayTime) * sampleRate));
    else
        fadeIncrement = 1.0f;
}
} // namespace ravo
