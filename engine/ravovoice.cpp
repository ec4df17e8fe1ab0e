// SynthEngine members (declared in ravo.h): rendering voices chunk by chunk, grouped for the vector filter.
#include "engine/ravo.h"

#include <algorithm>
#include <cmath>

namespace ravo
{
namespace
{
constexpr float semitonesPerOctave = 12.0f;
constexpr float bendDcoSemitonesPerUnit = 1.2f;  // BENDDCO 10: ±12 semitones
constexpr float modDcoSemitonesPerUnit = 2.4f;   // MODDCO 0 or 10: ∓12 at full wheel
constexpr float tuneSemitonesPerUnit = 1.4f;     // TUNE 0..10: -7..+7
constexpr float fatnessSemitonesPerUnit = 0.05f; // FATNESS 10: ±0.5 at the outer voices
constexpr float centreValue = 5.0f;              // centre of MODDCO, MODVCF and TUNE

constexpr float pulseWidthPerUnit = 0.045f;
constexpr float narrowestPulse = 0.036f;
constexpr float widestPulse = 0.486f;

constexpr float filterEnvScale = 0.88f;
constexpr float lfoCutoffMin = 0.1f;              // cutoff units per LFO unit, at least
constexpr float lfoCutoffMax = 0.5f;              // and at most
constexpr float keyboardTrackingPerUnit = 0.004f; // cutoff units per key per VCFKYBD unit
constexpr float modVcfPerUnit = 2.0f;
constexpr float resonanceCutoffLift = 0.9f;

constexpr float subLevelPerUnit = 0.05f;
constexpr float noiseLevelPerUnit = 0.05f;
constexpr float noiseThreshold = 0.0001f;

constexpr double filterSnapSeconds = 0.0018;
} // namespace

void SynthEngine::renderVoice(SynthVoice& voice) noexcept
{
    startVoiceChunk(voice, voiceBuffer);
    voice.filter.process(voiceBuffer, voiceBuffer);
    finishVoiceChunk(voice, voiceBuffer);
}

void SynthEngine::prepareChunk() noexcept
{
    beginChunk();

    // A voice that was silent in the last chunk stays silent until something from outside
    // touches the voices: then every voice is asked again, otherwise only those that sounded.
    static_assert(maxVoices <= 32, "one bit per voice");
    const std::uint32_t inRange =
        voiceCount >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << voiceCount) - 1u;
    std::uint32_t pending = (voicesMayBeActive ? ~std::uint32_t{0} : soundingVoices) & inRange;
    std::uint32_t sounding = 0;
    int count = 0;
    for (; pending != 0; pending &= pending - 1u)
    {
        const int i = __builtin_ctz(pending);
        if (voices[i].isActive() != 0)
        {
            chunkVoices[count++] = &voices[i];
            sounding |= std::uint32_t{1} << i;
        }
    }
    soundingVoices = sounding;
    voicesMayBeActive = false;
    chunkVoiceCount = count;

    // startVoiceChunk for each voice, taken apart so that the voices' control values,
    // oscillators and filter settings are each worked out side by side. Each voice's
    // steps depend only on its own state and the chunk's shared values, so the order
    // across voices changes nothing.
    float controls[maxVoices];
    for (int j = 0; j < count; ++j)
        controls[j] = startVoiceControls(*chunkVoices[j]);
    for (int j = 0; j < count; ++j)
        renderVoiceSource(*chunkVoices[j], chunkBuffers[j]);
    for (int j = 0; j < count; ++j)
    {
        setVoiceFilter(*chunkVoices[j], controls[j]);
        chunkFilters[j] = &chunkVoices[j]->filter;
    }

    // The amplifiers do not depend on the filters' outputs, so they are set up first and
    // run inside the filters' sample loop.
    for (int j = 0; j < count; ++j)
        startAmplifier(*chunkVoices[j], chunkRamps[j]);
}

void SynthEngine::finishChunkVoices() noexcept
{
    for (int j = 0; j < chunkVoiceCount; ++j)
        endAmplifier(*chunkVoices[j], chunkRamps[j]);
    endChunk();
}

void SynthEngine::startVoiceChunk(SynthVoice& voice, float* buffer) noexcept
{
    const float control = startVoiceControls(voice);
    renderVoiceSource(voice, buffer);
    setVoiceFilter(voice, control);
}

float SynthEngine::startVoiceControls(SynthVoice& voice) noexcept
{
    const float* p = params;

    if (voice.holdOff > 0)
        --voice.holdOff;

    // The voice's own glide towards its key.
    const float target = static_cast<float>(voice.note);
    if (voice.glidePitch != target && p[EngineParam::glideRate] > 0.0f)
    {
        const float step = glideStep();
        if (voice.glidePitch < target)
            voice.glidePitch = std::min(voice.glidePitch + step, target);
        else
            voice.glidePitch = std::max(voice.glidePitch - step, target);
    }
    else
    {
        voice.glidePitch = target;
    }

    // The LFO is read once per chunk; every voice of the chunk shares the values.
    if (!lfoReadThisChunk)
    {
        lfoReadThisChunk = true;
        const float shape = lfo.evaluate(paramInt[EngineParam::lfoShape]);
        const float fadeGain = lfo.delayGain();
        float bipolar = shape * fadeGain;
        if (paramInt[EngineParam::lfoMode] == SyncLfo::modWheel)
            bipolar *= chunkModWheel;
        lfoChunkBipolar = bipolar;
        lfoChunkUnipolar = fadeGain + bipolar;
    }
    const float l = lfoChunkBipolar;
    const float u = lfoChunkUnipolar;

    const float e1 = voice.env1.tick(env1Coefficients);
    const float e2 = voice.env2.tick(env2Coefficients);

    const float pitch = voice.glidePitch +
                        semitonesPerOctave * static_cast<float>(paramInt[EngineParam::octave]) -
                        semitonesPerOctave + l * p[EngineParam::dcoLfo] * lfoDepthRange +
                        chunkPitchBend * p[EngineParam::bendDco] * bendDcoSemitonesPerUnit +
                        (p[EngineParam::modDco] - centreValue) * chunkModWheel * modDcoSemitonesPerUnit +
                        (p[EngineParam::tune] - centreValue) * tuneSemitonesPerUnit +
                        voice.detune * p[EngineParam::fatness] * fatnessSemitonesPerUnit;
    voice.oscillator.setPitch(std::clamp(pitch, 0.0f, 127.0f));

    const float pwm = p[EngineParam::dcoPwm];
    float widthAmount;
    switch (paramInt[EngineParam::dcoMod])
    {
    case 0:
        widthAmount = e1 * pwm;
        break;
    case 1:
        widthAmount = 10.0f - pwm;
        break;
    case 2:
        widthAmount = 10.0f - u * 0.5f * pwm;
        break;
    default:
        widthAmount = e2 * pwm;
        break;
    }
    voice.oscillator.setPulseWidth(
        std::clamp(widthAmount * pulseWidthPerUnit + narrowestPulse, narrowestPulse, widestPulse));

    const float e = paramInt[EngineParam::vcfEnvSel] == 1 ? e2 : e1;
    const double envAmount = p[EngineParam::vcfEnv];
    const double envCurve = 1.5 * envAmount - 0.05 * envAmount * envAmount;
    const float amount = static_cast<float>((smooth2ms * 0.25f * (1.0f - e) + e) * filterEnvScale * envCurve);
    const float vcfFreq = p[EngineParam::vcfFreq];
    const float f = paramInt[EngineParam::vcfMode] == 1 ? vcfFreq + amount : vcfFreq - amount;

    const float control =
        f + std::clamp(0.05f * f, lfoCutoffMin, lfoCutoffMax) * p[EngineParam::vcfLfo] * u +
        static_cast<float>(voice.note - 60) * p[EngineParam::vcfKybd] * keyboardTrackingPerUnit +
        chunkPitchBend * p[EngineParam::bendVcf] +
        (p[EngineParam::modVcf] - centreValue) * chunkModWheel * modVcfPerUnit + voice.velocityCutoff +
        voice.ageCutoff;

    const float subLevel =
        paramInt[EngineParam::dcoSub] != 0 ? p[EngineParam::dcoSubVol] * subLevelPerUnit : 0.0f;
    voice.oscillator.setSubOscillator(subLevel, paramInt[EngineParam::subDiv]);
    return control;
}

void SynthEngine::renderVoiceSource(SynthVoice& voice, float* buffer) noexcept
{
    voice.oscillator.render(buffer, paramInt[EngineParam::dcoPulse] * 2 + paramInt[EngineParam::dcoSaw]);

    const float noiseAmount = params[EngineParam::dcoNoise];
    if (noiseAmount > noiseThreshold)
        voice.noise.render(buffer, noiseAmount * noiseLevelPerUnit);
}

void SynthEngine::setVoiceFilter(SynthVoice& voice, float control) noexcept
{
    const float* p = params;
    const float resonance = p[EngineParam::vcfRes] * 0.1f;
    voice.filter.setCutoffAndResonance(cutoffHz(control) * (1.0f + resonanceCutoffLift * resonance),
                                       resonance);

    if (voice.newNote)
    {
        voice.filter.startNote();
        voice.filterSnapCountdown = static_cast<int>(controlRate * filterSnapSeconds);
    }
    // A short while into each note the filter settles at once and gets a small kick; the
    // count then rests at -1 so that it never wraps round on a long note.
    if (voice.filterSnapCountdown >= 0)
    {
        if (voice.filterSnapCountdown == 0)
            voice.filter.snap();
        --voice.filterSnapCountdown;
    }
}

void SynthEngine::finishVoiceChunk(SynthVoice& voice, float* buffer) noexcept
{
    LadderFilter::OutputRamp ramp;
    startAmplifier(voice, ramp);
    LadderFilter::applyRamp(ramp, smooth2ms, buffer);
    endAmplifier(voice, ramp);
}

void SynthEngine::startAmplifier(SynthVoice& voice, LadderFilter::OutputRamp& ramp) noexcept
{
    const float* p = params;
    const float e1 = voice.env1.level;

    const float gateDistance = voice.gate - voice.gateSmoothed;
    if (gateDistance >= 0.0f)
        voice.gateSmoothed += gateDistance * gateAttack;
    else
        voice.gateSmoothed *= gateRelease;

    const float amp = paramInt[EngineParam::vcaMode] == 1 ? e1 : voice.gateSmoothed;
    ramp.target = amp * voice.velocityGain * p[EngineParam::vcaLevel] * 0.1f * voice.ageLevel;
    ramp.current = voice.vcaCurrent;
    ramp.smoothed = voice.gate > 0.0f;
    ramp.step = ramp.smoothed ? 0.0f : (ramp.target - ramp.current) / static_cast<float>(chunkSize);
}

void SynthEngine::endAmplifier(SynthVoice& voice, const LadderFilter::OutputRamp& ramp) noexcept
{
    // Rounding must not leave a released voice hovering just off its target.
    voice.vcaCurrent = ramp.smoothed ? ramp.current : ramp.target;
    voice.newNote = false;
}

void SynthEngine::updateAgeVariations(float age) noexcept
{
    const float d = std::clamp(age, 0.0f, 10.0f) * 0.005f;
    const float s = age * 0.1f + 0.5f;
    float p = -2.0f;
    float q = 0.0f;

    for (auto& set : ageSets)
    {
        set.cutoff = (std::cos(p) + std::sin(q)) * d * 3.0f;
        set.level = (std::sin(p + 1.4142f) + std::cos(q + 2.0f * s)) * d + 1.0f;
        p += 1.4142f + s;
        q += 2.0f * s + 1.0f;
    }
}

void SynthEngine::applyAgeVariation(int set, SynthVoice& voice) noexcept
{
    const AgeSet& chosen = ageSets[set];
    voice.ageCutoff = chosen.cutoff;
    voice.ageLevel = chosen.level;
}
} // namespace ravo
