// SynthEngine members (declared in ravo.h): setParameter and the values derived from it.
#include "engine/ravo.h"

#include <algorithm>

namespace ravo
{
namespace
{
constexpr float arpRateHzPerUnit = 2.5f;          // ARPRATE 0..10 → 0..25 Hz
constexpr float lfoDelaySecondsPerUnit2 = 0.025f; // LFODELAY² × 0.025 s
// setParameter sends arpMaxRange minus the setting, so ARPRANGE 0 reaches the arpeggiator as 3 and
// ARPRANGE 3 as 0.
constexpr int arpMaxRange = 3;                    // ARPRANGE 0 spans three extra octaves
// Sustain level is the setting times 0.1: a setting of 5 gives 0.5.
constexpr float envelopeSustainPerUnit = 0.1f;
// The poly setting is clamped to minVoices..maxVoices, so 4 gives 6 voices.
constexpr int minVoices = 6;
} // namespace

// Computed at internalRate, so prepare re-applies the envelope parameters whenever the rate
// changes.
float SynthEngine::attackCoefficient(float x) const noexcept
{
    return AdsrEnvelope::attackCoefficient(x, internalRate);
}

float SynthEngine::decayCoefficient(float x) const noexcept
{
    return AdsrEnvelope::decayCoefficient(x, internalRate);
}

void SynthEngine::updateLfoRate() noexcept
{
    // With sync on, LFOSTEP picks a step index; otherwise LFORATE sets a free frequency.
    if (paramInt[EngineParam::lfoSync] != 0)
        lfo.setSyncIndex(static_cast<int>(params[EngineParam::lfoStep]));
    else
        lfo.setFrequency(SyncLfo::freeRateHz(params[EngineParam::lfoRate]));
}

void SynthEngine::setParameter(int index, float value) noexcept
{
    if (index < 0 || index >= numEngineParameters)
        return;
    // Set before anything else, since any parameter may change what the voices do.
    voicesMayBeActive = true;

    // Written so that a NaN, which fails every comparison, lands on the minimum.
    const ParameterDef& def = parameterDefs[index];
    // For a range of 0..10, 12.5 becomes 10 and -1 becomes 0.
    const float v = value >= def.min ? std::min(value, def.max) : def.min;
    // The old whole-number value, kept so that mode can act only on a change.
    const int previous = paramInt[index];
    params[index] = v;
    // Truncates toward zero: 2.7 stores 2 here, while params keeps 2.7.
    paramInt[index] = static_cast<uint8_t>(static_cast<int>(v));
    const int n = paramInt[index];

    switch (index)
    {
    case EngineParam::hold:
    {
        arpeggiator.setHold(n != 0);
        // Hold also goes through the MIDI path as sustain pedal controller 64, at 64 for on and 0
        // for off.
        const uint8_t msg[3] = {0xb0, 64, static_cast<uint8_t>(n != 0 ? 64 : 0)};
        handleMidiMessage(msg, true);
        break;
    }
    case EngineParam::arpOn:
        // A hard reset silences every voice and clears the held keys before the arpeggiator turns
        // on or off.
        reset(true);
        arpeggiator.setParameter(Arpeggiator::onSlot, v);
        if (v != 0.0f)
            sustainOn = false;
        else
            restartHeldNotes();
        break;
    case EngineParam::arpMode:
        arpeggiator.setParameter(Arpeggiator::modeSlot, v);
        break;
    case EngineParam::arpRange:
        arpeggiator.setParameter(Arpeggiator::rangeSlot, static_cast<float>(arpMaxRange) - v);
        break;
    case EngineParam::arpRate:
        arpeggiator.setParameter(Arpeggiator::freeRateSlot, v * arpRateHzPerUnit);
        break;
    case EngineParam::lfoRate:
    case EngineParam::lfoStep:
        updateLfoRate();
        break;
    case EngineParam::lfoDelay:
        // Quadratic in the setting: 2 gives 4 × 0.025 = 0.1 s.
        lfo.setDelayTime(v * v * lfoDelaySecondsPerUnit2);
        // In automatic mode, a zero delay triggers the LFO at once.
        if (v == 0.0f && paramInt[EngineParam::lfoMode] == SyncLfo::automatic)
            lfo.trigger(true);
        break;
    case EngineParam::lfoMode:
        lfo.setTriggerMode(n);
        break;
    case EngineParam::lfoTrig:
        if (paramInt[EngineParam::lfoMode] == SyncLfo::manual)
            lfo.setManualTrigger(n != 0);
        break;
    case EngineParam::envA:
        // Attack and decay are stored as one minus the coefficient, release as the coefficient
        // itself.
        env1Coefficients.attack = 1.0f - attackCoefficient(v);
        break;
    case EngineParam::envD:
        env1Coefficients.decay = 1.0f - decayCoefficient(v);
        break;
    case EngineParam::envS:
        env1Coefficients.sustain = v * envelopeSustainPerUnit;
        break;
    case EngineParam::envR:
        env1Coefficients.release = decayCoefficient(v);
        break;
    case EngineParam::env2A:
        env2Coefficients.attack = 1.0f - attackCoefficient(v);
        break;
    case EngineParam::env2D:
        env2Coefficients.decay = 1.0f - decayCoefficient(v);
        break;
    case EngineParam::env2S:
        env2Coefficients.sustain = v * envelopeSustainPerUnit;
        break;
    case EngineParam::env2R:
        env2Coefficients.release = decayCoefficient(v);
        break;
    case EngineParam::mode:
        // Only on the change into mode 1, not when mode 1 is set again.
        if (n == 1 && previous != 1)
            releaseForMonoSwitch();
        break;
    case EngineParam::age:
        updateAgeVariations(v);
        break;
    case EngineParam::arpReset:
        arpeggiator.setParameter(Arpeggiator::barResetSlot, v);
        break;
    case EngineParam::arpVelMode:
        arpeggiator.setParameter(Arpeggiator::velocityModeSlot, v);
        break;
    case EngineParam::arpOrder:
        arpeggiator.setParameter(Arpeggiator::orderSlot, v);
        break;
    case EngineParam::arpStep:
        arpeggiator.setParameter(Arpeggiator::stepSlot, v);
        break;
    case EngineParam::arpSync:
        arpeggiator.setParameter(Arpeggiator::clockSlot, v);
        break;
    case EngineParam::arpBpm:
        arpeggiator.setParameter(Arpeggiator::tempoSlot, v);
        break;
    case EngineParam::poly:
    {
        // When the count changes, every voice from the smaller of the old and new counts up to
        // maxVoices is silenced. Growing from 8 to 12 silences voices 8..31, and so does shrinking
        // from 12 to 8.
        const int count = std::clamp(n, minVoices, maxVoices);
        if (count != voiceCount)
        {
            const int first = std::min(voiceCount, count);
            voiceCount = count;
            for (int i = first; i < maxVoices; ++i)
                voices[i].silence();
            // The round robin must stay among the voices in use.
            if (nextVoice >= voiceCount)
                nextVoice = 0;
        }
        break;
    }
    default:
        break;
    }
}
} // namespace ravo
