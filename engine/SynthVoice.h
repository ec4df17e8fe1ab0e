#pragma once

#include "engine/ravoosc.h"
#include "engine/renv.h"
#include "engine/rflt.h"
#include "engine/rnoise.h"

#include <cstdint>

namespace ravo
{
// One of the engine's 32 voices: oscillator, noise, ladder filter, two envelopes and the
// amplifier state. SynthEngine::renderVoice renders it one 16-sample chunk at a time and
// the note handling starts, retriggers and releases it.
class SynthVoice final
{
public:
    SynthVoice();

    // 0 when the voice is silent and may be reused; otherwise a positive number
    // (1, or the stage of envelope 1). Keeps the voice alive for `holdOffChunks` after its
    // envelope or gate ends so that the filter and amplifier tails are still rendered.
    int isActive() noexcept;

    // Velocity response for key velocity v (0..127), read through VEL2VOL and VEL2CUT.
    void setVelocity(int v) noexcept;

    // Points the voice at the engine's parameter values (indexed by EngineParam).
    void setParameters(const float* engineParams) noexcept { params = engineParams; }

    // Silences the voice at once: both envelopes Idle and every gain zero, so that
    // neither the amplifier nor the gate smoothing can bring it back.
    void silence() noexcept;

    // Chunks for which a voice keeps rendering after its envelope or gate has ended.
    static constexpr int holdOffChunks = 100;

    // Tests only: seeds the process-wide generator that spreads the voices' starting
    // phases, so that engines built one after another start identically.
    static void forTestsSeedWarmUp(uint32_t seed) noexcept;

    // Puts the oscillator back at the phase that the voice at this index of the first
    // engine built in a process starts at, whatever engines were built before, keeping
    // its rate. For a silent voice: a sounding one would click.
    void restartAsFirstBuilt(int index) noexcept;

    BlepOscillator oscillator;
    NoiseGenerator noise;
    LadderFilter filter;
    AdsrEnvelope env1, env2;
    float ageCutoff = 0.0f;   // cutoff offset of the voice's age set, in cutoff units
    float ageLevel = 0.0f;    // level factor of the voice's age set (every note start sets it)
    int note = 60;            // the key the voice plays
    float gate = 0.0f;        // 1 while the key or pedal holds the note
    float glidePitch = 60.0f; // the voice's own glide position, note number
    float velocityGain = 1.0f;
    float velocityCutoff = 0.0f; // cutoff units
    float vcaCurrent = 0.0f;     // the amplifier's current gain
    float gateSmoothed = 0.0f;
    float detune = 0.0f;    // unison position, -1..+1
    bool sustained = false; // held by the sustain pedal
    bool newNote = false;   // set at a note start, cleared by the first render
    int filterSnapCountdown = -1;
    int holdOff = 0;
    const float* params = nullptr;

private:
    void warmUpOscillator(int chunks) noexcept;
};
} // namespace ravo
