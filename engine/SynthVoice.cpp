#include "engine/SynthVoice.h"

#include "engine/par-def.h"

#include <atomic>
#include <cmath>

namespace ravo
{
namespace
{
// Process-wide source of the voices' starting phases. Voices are built on whatever thread
// builds an engine, so the state is atomic.
constexpr uint32_t firstWarmUpState = 0x2545f491u;
constexpr uint32_t warmUpStep = 0x9e3779b9u;
std::atomic<uint32_t> warmUpState{firstWarmUpState};

// The warm-up drawn from the generator's state after a step.
int warmUpChunksAt(uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<int>(x >> 29); // three random bits: 0..7 chunks
}

int nextWarmUpChunks() noexcept
{
    return warmUpChunksAt(warmUpState.fetch_add(warmUpStep, std::memory_order_relaxed) + warmUpStep);
}

constexpr float warmUpRateHz = 44100.0f;
constexpr float warmUpKey = 60.0f;
constexpr float gateAudibleLevel = 1.0f / 2048.0f; // 2^-11
constexpr float vcaAudibleLevel = 0.001f;
} // namespace

void SynthVoice::forTestsSeedWarmUp(uint32_t seed) noexcept
{
    warmUpState.store(seed, std::memory_order_relaxed);
}

SynthVoice::SynthVoice()
{
    warmUpOscillator(nextWarmUpChunks());
}

void SynthVoice::warmUpOscillator(int chunks) noexcept
{
    oscillator.setSampleRate(warmUpRateHz);
    oscillator.setPitch(warmUpKey);

    // Run each voice's oscillator for its own number of chunks so that the voices do not
    // all start in phase.
    oscillator.warmUp(chunks);
}

void SynthVoice::restartAsFirstBuilt(int index) noexcept
{
    const float rate = oscillator.getSampleRate();
    oscillator = BlepOscillator();
    warmUpOscillator(warmUpChunksAt(firstWarmUpState + warmUpStep * static_cast<uint32_t>(index + 1)));
    oscillator.setSampleRate(rate);
}

int SynthVoice::isActive() noexcept
{
    if (vcaCurrent > vcaAudibleLevel)
        return 1;

    const int stage = env1.stage;

    if (static_cast<int>(params[EngineParam::vcaMode]) == 1)
    {
        if (stage != EnvelopeStage::Idle)
        {
            holdOff = holdOffChunks;
            return stage;
        }
    }
    else if (stage == EnvelopeStage::Idle || stage == EnvelopeStage::FastRelease)
    {
        if (gateSmoothed > gateAudibleLevel)
        {
            holdOff = holdOffChunks;
            return 1;
        }
    }
    else
    {
        holdOff = holdOffChunks;
        return stage;
    }

    if (holdOff > 0)
        return 1;

    holdOff = 0;
    return 0;
}

void SynthVoice::setVelocity(int v) noexcept
{
    const float b = static_cast<float>((v & 127) + 1) / 128.0f;
    velocityCutoff = b * params[EngineParam::vel2Cut];
    const float c = params[EngineParam::vel2Vol] * 0.1f;
    velocityGain = std::exp2(8.0f * c * c * (b - 1.0f));
}

void SynthVoice::silence() noexcept
{
    env1.stage = EnvelopeStage::Idle;
    env2.stage = EnvelopeStage::Idle;
    vcaCurrent = 0.0f;
    gate = 0.0f;
    gateSmoothed = 0.0f;
    holdOff = 0;
}
} // namespace ravo
