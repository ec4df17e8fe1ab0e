#pragma once

#include <cstdint>

namespace ravo
{
// The engine's one low-frequency oscillator, shared by every voice. Its phase is a 32-bit
// wrapping counter (one cycle per 2^32) advanced once per 16-sample internal chunk, either
// at a free rate in Hz or locked to the tempo as a note length in beats. A delay fade lets
// it come in some time after a trigger.
//
// Audio thread only (or while the host holds processing), like the engine that owns it.
class SyncLfo final
{
public:
    // Shapes, in the order of the "LFO Wave" choice.
    enum Shape : int
    {
        triangle = 0,
        sine = 1,
        square = 2,
        sawUp = 3,
        sawDown = 4,
        sampleAndHold = 5
    };

    // Trigger modes of the delay fade, in the order of engine index LFOMODE.
    enum TriggerMode : int
    {
        manual = 0,
        automatic = 1,
        modWheel = 2
    };

    static constexpr int samplesPerChunk = 16;           // the phase advances once per chunk
    static constexpr int syncLengthCount = 24;           // entries of the synchronised length table
    static constexpr int freeRateCount = 11;             // entries of the free-rate table (LFORATE 0..10)
    static constexpr float minimumDelaySeconds = 0.001f; // shorter delays complete at once

    SyncLfo();

    // Sets the internal (oversampled) sample rate and recomputes the steps that depend on it.
    void prepare(double internalSampleRate);
    // Restarts the oscillator (phase, last value, random generator); rates and fade
    // settings are kept.
    void reset();

    // Selects the synchronised length: 0 is 32 beats, 23 is 1/16 beat. Ignored above 23.
    void setSyncIndex(int index);
    // Sets the free-running rate.
    void setFrequency(float hz);
    // Sets the delay fade time; below minimumDelaySeconds the fade completes at once.
    void setDelayTime(float seconds);

    // Starts (running true) or stops the delay fade. A started fade begins at level 0, or
    // at 1 when the delay is shorter than minimumDelaySeconds; a stopped one sits at 0.
    void trigger(bool running);
    // The manual trigger switch (engine index LFOTRIG while LFOMODE is manual). The value
    // is re-sent with every parameter push, so only a switch from off to on (or an on
    // while the fade is stopped) restarts the fade; off silences at once.
    void setManualTrigger(bool on);
    // The fade level set at once to complete and running (modulation-wheel mode).
    void setFadeComplete();
    // The effect of a change of LFOMODE: manual stops the fade at level 0, automatic
    // restarts it, modulation wheel completes it.
    void setTriggerMode(int mode);

    // The gain of the delay fade: silent for the first two thirds of the delay, then a
    // linear rise to 1.
    float delayGain() const noexcept;

    // Follows the host: while playing, the phase is set from the song position in
    // quarter notes; the tempo is always taken.
    void syncToHost(double ppq, double hostBpm, bool playing);

    // Moves the phase on by one 16-sample chunk, at the synchronised or the free rate.
    void advance(bool synced) noexcept;
    // advance, count times (at least once).
    void advanceChunks(int count, bool synced) noexcept;
    // The shape value for this chunk (also kept in getValue()), advancing the delay fade
    // by one chunk. Called once per chunk by the first active voice.
    float evaluate(int shape) noexcept;

    // The free rate in Hz for an LFORATE control value (0..10), interpolated in the table.
    static float freeRateHz(float rateControl) noexcept;
    // The synchronised length in beats of a table entry (0..23; entry 23 - LFOSTEP).
    static double syncLengthBeats(int entry) noexcept;

    float getValue() const noexcept { return value; }
    uint32_t getPhase() const noexcept { return phase; }
    int32_t getSyncIncrement() const noexcept { return syncIncrement; }
    int32_t getFreeIncrement() const noexcept { return freeIncrement; }
    float getFade() const noexcept { return fade; }
    bool isFadeRunning() const noexcept { return fadeRunning; }
    double getBeats() const noexcept { return beats; }

private:
    void updateSyncIncrement() noexcept;
    void updateFadeIncrement() noexcept;

    uint32_t phase = 0;
    int32_t syncIncrement = 0; // phase step per internal sample, tempo-locked
    int32_t freeIncrement = 0; // phase step per internal sample, free-running
    uint32_t previousPhase = 0xFFFFFFFFu;
    uint32_t randomState = initialRandomState;
    float value = 0.0f;

    float fade = 1.0f;
    float fadeIncrement = 0.1f; // fade step per chunk
    float delayTime = 0.1f;     // seconds
    bool fadeRunning = false;
    bool manualTriggerOn = false; // last value of the manual trigger switch

    double sampleRate = 44100.0; // internal rate
    double bpm = 120.0;
    double beats = 1.0;         // synchronised cycle length in beats
    double baseIncrement = 0.0; // syncIncrement per beat per minute

    static constexpr uint32_t initialRandomState = 0x99997771u;
};
} // namespace ravo
