#pragma once

namespace ravo
{
// Envelope stage numbers. Voice code compares them: "Release or below" means 0..2.
struct EnvelopeStage
{
    enum : int
    {
        Idle = 0,
        FastRelease = 1,
        Release = 2,
        DecaySustain = 3,
        JumpToSustain = 4,
        Attack = 5,
        StartAttack = 6
    };
};

// One envelope of a voice: a stage and a level, advanced once per 16-sample chunk (the
// control tick) with exponential segments. The coefficients are shared by all voices and
// owned by the engine.
struct AdsrEnvelope
{
    // Per-tick coefficients of one envelope, shared by every voice.
    struct Coefficients
    {
        float attack = 0.0f;  // 1 - attackCoefficient(A)
        float decay = 0.0f;   // 1 - decayCoefficient(D)
        float sustain = 0.0f; // S * 0.1
        float release = 0.0f; // decayCoefficient(R)
    };

    static constexpr int ticksPerChunk = 16; // samples per control tick
    static constexpr float fastReleaseFactor = 0.98f;
    static constexpr float silenceLevel = 0.00001f; // below this a release ends at Idle

    int stage = EnvelopeStage::Idle;
    float level = 0.0f;

    // Advances one control tick and returns the new level.
    float tick(const Coefficients& c) noexcept
    {
        switch (stage)
        {
        case EnvelopeStage::FastRelease:
            level *= fastReleaseFactor;
            endReleaseIfSilent();
            break;
        case EnvelopeStage::Release:
            level *= c.release;
            endReleaseIfSilent();
            break;
        case EnvelopeStage::JumpToSustain:
            level = c.sustain;
            stage = EnvelopeStage::DecaySustain;
            level += (c.sustain - level) * c.decay;
            break;
        case EnvelopeStage::DecaySustain:
            level += (c.sustain - level) * c.decay;
            break;
        case EnvelopeStage::StartAttack:
            stage = EnvelopeStage::Attack;
            tickAttack(c);
            break;
        case EnvelopeStage::Attack:
            tickAttack(c);
            break;
        default:
            break;
        }
        return level;
    }

    // Segment time in seconds for a setting x (0..10), interpolated in the time table.
    static float segmentSeconds(float x) noexcept;
    // Per-tick factor by which a distance halves in segmentSeconds(x) at the internal rate;
    // multiplied by x when x < 1 so that short attack settings get shorter still.
    static float attackCoefficient(float x, float internalRate) noexcept;
    // Per-tick factor by which a distance halves in segmentSeconds(x) at the internal rate.
    static float decayCoefficient(float x, float internalRate) noexcept;
    // The four coefficients for settings A, D, S, R (each 0..10).
    static Coefficients makeCoefficients(float a, float d, float s, float r, float internalRate) noexcept;

private:
    void endReleaseIfSilent() noexcept
    {
        if (level < silenceLevel)
        {
            stage = EnvelopeStage::Idle;
            level = 0.0f;
        }
    }

    void tickAttack(const Coefficients& c) noexcept
    {
        // The attack aims at 2 and is cut at 1, so it reaches full level in the set time.
        level += (2.0f - level) * c.attack;
        if (level > 1.0f)
        {
            level = 1.0f;
            stage = EnvelopeStage::DecaySustain;
        }
    }
};
} // namespace ravo
