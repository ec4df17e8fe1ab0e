#pragma once

#include "engine/HeldNoteStack.h"
#include "engine/SynthVoice.h"
#include "engine/arp.h"
#include "engine/down.h"
#include "engine/par-def.h"
#include "engine/renv.h"
#include "engine/synclfo.h"

#include <atomic>
#include <cstdint>

namespace ravo
{
// The polyphonic voice engine: 32 voices, the 66 engine parameters, the held keys, the
// shared LFO, the arpeggiator and the decimator. Turns MIDI and parameter values into one
// mono signal at the host rate, computed internally at an oversampled rate in chunks of
// 16 samples. Framework-free; allocates nothing after construction.
//
// Threads: rendering, MIDI, prepare, reset and setParameter run on the audio thread (or
// while the host holds processing: the processor queues parameter changes made elsewhere
// and hands them over at those points); the editor writes modWheel and pitchBend from the
// message thread.
class SynthEngine final
{
public:
    static constexpr int maxVoices = 32;
    static constexpr int chunkSize = 16;
    static constexpr int maxOversampling = 8;
    static constexpr int cutoffTableSize = 101;
    static constexpr int numAgeSets = 6;

    SynthEngine();

    // Sets the host sample rate, chooses the oversampling factor and clears all voices.
    void prepare(float hostRate) noexcept;
    // Hard: silences every voice at once. Soft: releases them (or lets the pedal hold them).
    void reset(bool hard) noexcept;
    // Silences every voice and starts each at the phase it has in the first engine built
    // in a process, so that what engines were built before changes nothing in what this
    // one plays: how a seeded render repeats exactly.
    void restartVoicesAsFirstBuilt() noexcept;

    // Clamps, stores and applies one engine parameter (index 0..65).
    void setParameter(int index, float value) noexcept;

    // A three-byte MIDI message; fromOutside is false for the arpeggiator's own notes.
    void handleMidiMessage(const uint8_t msg[3], bool fromOutside) noexcept;

    void renderMono(float* out, int n) noexcept;
    // Writes the same mono signal to both channels.
    void renderStereo(float* left, float* right, int n) noexcept;
    // One chunk of 16 samples at the host rate.
    void renderNextChunk(float* out) noexcept;
    // Whether the next chunk at the host rate can only be silent (unless a note or the
    // arpeggiator starts a voice first): no voice sounds or has been touched, and the
    // output stage and the decimator are at rest.
    bool restsThisChunk() const noexcept;
    // Whether the next chunk at the host rate repeats the last one, bit for bit (unless a
    // note or the arpeggiator starts a voice first): no voice sounds or has been touched,
    // and the last chunk, with the same high-pass and volume, left the output stage and
    // the decimator exactly as it found them.
    bool repeatsThisChunk() const noexcept;
    // One chunk of 16 samples at the internal rate. The active voices are rendered in
    // groups whose filters run side by side; the result is the same, bit for bit, as
    // renderChunkReference.
    void renderChunk(float* out) noexcept;
    // renderChunk rendering one voice after the other: the plain form, kept to check the
    // grouped one against.
    void renderChunkReference(float* out) noexcept;
    // Renders one voice for one internal chunk into voiceBuffer.
    void renderVoice(SynthVoice& voice) noexcept;

    // Voices whose filters are run together: enough independent work to overlap the
    // filters' serial chains; sixteen fill two vectors of eight lanes.
    static constexpr int voiceGroupSize = 16;
    static_assert(voiceGroupSize <= LadderFilter::maxGroup, "the filter runs at most maxGroup together");

    void updateLfoRate() noexcept;
    void updateAgeVariations(float age) noexcept;
    void applyAgeVariation(int set, SynthVoice& voice) noexcept;

    // Per-tick envelope factors for a setting of 0..10 at the current internal rate.
    float attackCoefficient(float x) const noexcept;
    float decayCoefficient(float x) const noexcept;

    // Cutoff frequency for a control value in cutoff units (the 0..10 scale of VCFFREQ).
    float cutoffHz(float control) const noexcept;

    // Glide speed, in note numbers per internal chunk, for the GLIDERATE setting.
    float glideStep() const noexcept;

    struct AgeSet
    {
        float cutoff = 0.0f; // cutoff units
        float level = 1.0f;  // amplifier factor
    };

    SynthVoice voices[maxVoices];
    // True while something from outside the chunk loop (a note, a parameter, a reset) may
    // have changed the voices since the last chunk. A silent voice changes only through
    // such things, so until one arrives the next chunks ask only the voices that sounded
    // in the last one (soundingVoices). Whoever changes a voice from outside the engine's
    // own entry points sets it.
    bool voicesMayBeActive = true;
    // One bit per voice that sounded in the last chunk renderChunk rendered.
    std::uint32_t soundingVoices = 0;
    float params[numEngineParameters] = {};
    uint8_t paramInt[numEngineParameters] = {};
    SyncLfo lfo;
    AdsrEnvelope::Coefficients env1Coefficients{}, env2Coefficients{};
    std::atomic<float> modWheel{0.0f};  // 0..127/128; written by MIDI and by the editor
    std::atomic<float> pitchBend{0.0f}; // -1..8191/8192; written by MIDI and by the editor
    float glideCurrent = 60.0f;         // engine-wide glide position, note number
    float glideTarget = 60.0f;          // the last note that started
    bool sustainOn = false;
    int sustainedCount = 0;
    HeldNoteStack heldNotes;
    float oversampledBuffer[maxOversampling * chunkSize] = {};
    float voiceBuffer[chunkSize] = {};
    float outputChunk[chunkSize] = {};
    float cutoffTable[cutoffTableSize] = {}; // Hz
    float hpfCoefficient = 0.0f;
    float hpfRateRatio = 1.0f; // 48000 / internal rate
    float hpfState = 0.0f;
    float hpfParam = -1.0f; // the HPF value the coefficient was computed for
    int ageSetIndex = 0;
    AgeSet ageSets[numAgeSets];
    int outputPos = chunkSize;
    float internalRate = 44100.0f;
    float controlRate = 44100.0f / chunkSize;
    float smooth2ms = 0.0f;
    float volumeStep = 0.0f;
    float volumeGain = 0.0f;
    float preEmphasisLast = 0.0f;
    float gateAttack = 0.0f;
    float gateRelease = 0.0f;
    Downsampler decimator;
    int oversampling = 1;
    int voiceCount = maxVoices;
    int nextVoice = 0;
    int unisonUsed = 0;
    float lfoDepthRange = 0.2f;                        // 1.2 while "DCO LFO Extended" is on
    LadderFilter::SaturationHistory saturationHistory; // how hard the sound drives the filters
    Arpeggiator arpeggiator;

private:
    // An internal chunk in four steps. prepareChunk does everything before the voices'
    // filters: the engine's chunk controls, finding the sounding voices, and each voice's
    // control values, oscillator, noise, filter settings and amplifier ramp. filterChunk
    // runs the filters in groups and adds the voices to out (zeros on entry); with a lone
    // voice it also runs the output stage on out inside the filter's loop and, given the
    // chunk's place k (0..oversampling - 1) in oversampledBuffer rather than -1, hands
    // the chunk's outputs to the decimator (decimateChunk(k)), and returns true.
    // finishChunkVoices ends the voices' chunk and moves the LFO on; finishChunkOutput
    // runs the output stage on out. None of prepareChunk's work waits on the filters, so
    // the oversampled path prepares the next chunk before the output stage of this one:
    // the processor then works it out while the filters' chains still run.
    void prepareChunk() noexcept;
    bool filterChunk(float* out, int decimatedChunk) noexcept;
    void finishChunkVoices() noexcept;
    void finishChunkOutput(float* out) noexcept;
    void decimateChunk(int k) noexcept;
    // renderNextChunk's work while restsThisChunk: the engine-wide steps of each internal
    // chunk (glide, controls, LFO, volume ramp) without the voices, the silent buffers and
    // the decimator, which change nothing then.
    void renderRestingChunk(float* out) noexcept;
    // renderNextChunk's work while no voice sounds or has been touched: the plain render,
    // or the last chunk's output again while repeatsThisChunk.
    void renderVoicelessChunk(float* out) noexcept;
    // The engine-wide steps of each internal chunk without voices: glide, controls, LFO
    // and volume ramp.
    void advanceVoicelessChunk() noexcept;
    float volumeTarget() const noexcept;

    // The last voiceless chunk that left the output stage and the decimator as it found
    // them: that state, what it was rendered with, and its output.
    struct SteadyChunk
    {
        bool valid = false;
        float coefficient = 0.0f, volumeTarget = 0.0f;
        float state = 0.0f, previous = 0.0f, gain = 0.0f;
        Downsampler::State decimator{};
        float output[chunkSize] = {};
    };
    SteadyChunk steady;

    // The output stage, sample by sample: the high-pass, the volume ramp and the
    // pre-emphasis, on locals that startOutputStage takes from the engine and
    // endOutputStage puts back.
    struct OutputStage
    {
        float coefficient, state, previous, gain, volumeDelta;

        bool atRest() const noexcept { return state == 0.0f && previous == 0.0f; }
        float process(float x) noexcept;
    };
    OutputStage startOutputStage() noexcept;
    void endOutputStage(const OutputStage& stage) noexcept;

    // A voice's chunk up to the filter (control values, oscillator, noise, filter
    // settings), and from the filter on (amplifier); the filter runs in between.
    void startVoiceChunk(SynthVoice& voice, float* buffer) noexcept;
    // startVoiceChunk in three steps: the control values (returns the cutoff control),
    // the oscillator and noise, and the filter's settings.
    float startVoiceControls(SynthVoice& voice) noexcept;
    void renderVoiceSource(SynthVoice& voice, float* buffer) noexcept;
    void setVoiceFilter(SynthVoice& voice, float control) noexcept;
    void finishVoiceChunk(SynthVoice& voice, float* buffer) noexcept;

    // A voice's amplifier over one chunk: from current towards target, smoothed while the
    // gate is open, in equal steps once it has closed.
    void startAmplifier(SynthVoice& voice, LadderFilter::OutputRamp& ramp) noexcept;
    void endAmplifier(SynthVoice& voice, const LadderFilter::OutputRamp& ramp) noexcept;
    // The engine-wide work before and after the voices of a chunk: the controls that
    // hold for the chunk, and the LFO's step on to the next one.
    void beginChunk() noexcept;
    void endChunk() noexcept;

    void noteOn(const uint8_t msg[3]) noexcept;
    void noteOff(const uint8_t msg[3]) noexcept;
    void setSustain(bool on) noexcept;
    void restartHeldNotes() noexcept;
    int findVoice(int key, const bool* taken) noexcept;
    void startVoice(SynthVoice& voice, int key, int velocity, float glideStart, float detune) noexcept;
    void retriggerVoice(SynthVoice& voice, int key, int velocity, bool retrigger) noexcept;
    void releaseVoice(SynthVoice& voice) noexcept;
    void killVoice(SynthVoice& voice) noexcept;
    void holdOrRelease(SynthVoice& voice) noexcept;
    void killVoicesAbove(int unisonVoices) noexcept;
    void releaseForMonoSwitch() noexcept;
    void buildCutoffTable() noexcept;
    // Whether a chunk holds only zeros (of either sign).
    static bool isSilent(const float* chunk) noexcept;
    void updateHighPass() noexcept;
    float unisonDetune(int j, int unison) const noexcept;

    // The LFO is read once per internal chunk, by the first voice that renders.
    bool lfoReadThisChunk = false;
    float lfoChunkBipolar = 0.0f;  // shape × fade, scaled by the wheel in wheel mode
    float lfoChunkUnipolar = 0.0f; // fade + bipolar value, 0..2
    float chunkModWheel = 0.0f;
    float chunkPitchBend = 0.0f;

    // The voices prepareChunk found sounding, in voice order, with their filters, their
    // amplifier ramps and their oscillators' output for the chunk.
    int chunkVoiceCount = 0;
    SynthVoice* chunkVoices[maxVoices] = {};
    LadderFilter* chunkFilters[maxVoices] = {};
    LadderFilter::OutputRamp chunkRamps[maxVoices];
    float chunkBuffers[maxVoices][chunkSize] = {};
    float* chunkBufferPointers[maxVoices] = {};
};
} // namespace ravo
