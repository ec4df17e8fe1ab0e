#pragma once

#include "base/VortelParameterBool.h"
#include "base/VortelParameterChoice.h"
#include "base/VortelParameterFloat.h"

#include <array>
#include <functional>

// Ravo's 83 host parameters: one non-owning pointer per parameter, by name, and all of
// them in host order. The processor that owns the parameter objects holds one of these
// for its whole life; the parameters' text functions keep pointers into it, so it never
// moves or copies.
class RavoParameters final
{
public:
    static constexpr int count = 83;

    RavoParameters() = default;

    // A change callback that also receives the changed parameter's host index (0 to 82),
    // so that the receiver finds the parameter without comparing names.
    using IndexedChangeCallback = std::function<void(int hostIndex, const juce::String& name, float value)>;

    // Message thread, once, from the processor's constructor: creates the parameters in
    // host order, stores each pointer and adds the parameter to `owner`, which owns it
    // from then on. Every parameter calls `onChange` from its change callback.
    void create(juce::AudioProcessor& owner, IndexedChangeCallback onChange);
    void create(juce::AudioProcessor& owner, vortel::ParameterChangeCallback onChange);

    // Audio thread, at the start of each block: hands every value smoother (continuous and
    // two-state parameters) the value set since the last block as its target.
    void updateSmoothers() noexcept;

    // prepareToPlay, while no block runs: takes the current values, re-times every value
    // smoother for the rate with a 10 ms ramp and snaps it to its value.
    void prepareSmoothers(double sampleRate) noexcept;

    // The parameter of that exact name, or nullptr.
    juce::RangedAudioParameter* find(const juce::String& name) const noexcept;

    // Every parameter in host order (empty until create).
    std::array<juce::RangedAudioParameter*, count> all{};

    vortel::VortelParameterFloat* lfoRate = nullptr;
    vortel::VortelParameterChoice* lfoWave = nullptr;
    vortel::VortelParameterBool* lfoSync = nullptr;
    vortel::VortelParameterFloat* lfoDelay = nullptr;
    vortel::VortelParameterChoice* lfoTriggerMode = nullptr;
    vortel::VortelParameterBool* lfoTrigger = nullptr;
    vortel::VortelParameterFloat* dcoLfo = nullptr;
    vortel::VortelParameterBool* dcoLfoExtended = nullptr;
    vortel::VortelParameterFloat* dcoPwm = nullptr;
    vortel::VortelParameterChoice* dcoModulation = nullptr;
    vortel::VortelParameterBool* dcoPulse = nullptr;
    vortel::VortelParameterBool* dcoSaw = nullptr;
    vortel::VortelParameterBool* dcoSuboscillator = nullptr;
    vortel::VortelParameterChoice* dcoSuboscillatorOctave = nullptr;
    vortel::VortelParameterFloat* dcoSuboscillatorVolume = nullptr;
    vortel::VortelParameterFloat* dcoNoise = nullptr;
    vortel::VortelParameterFloat* highpass = nullptr;
    vortel::VortelParameterFloat* vcfFrequency = nullptr;
    vortel::VortelParameterFloat* vcfResonance = nullptr;
    vortel::VortelParameterBool* vcfEnvelopeMode = nullptr;
    vortel::VortelParameterBool* vcfEnvelopeSource = nullptr;
    vortel::VortelParameterFloat* vcfEnvelope = nullptr;
    vortel::VortelParameterFloat* vcfLfo = nullptr;
    vortel::VortelParameterFloat* vcfKeyboardTracking = nullptr;
    vortel::VortelParameterFloat* vcfVelocity = nullptr;
    vortel::VortelParameterBool* vcaMode = nullptr;
    vortel::VortelParameterFloat* vcaLevel = nullptr;
    vortel::VortelParameterFloat* velocity = nullptr;
    vortel::VortelParameterFloat* env1Attack = nullptr;
    vortel::VortelParameterFloat* env1Decay = nullptr;
    vortel::VortelParameterFloat* env1Sustain = nullptr;
    vortel::VortelParameterFloat* env1Release = nullptr;
    vortel::VortelParameterFloat* env2Attack = nullptr;
    vortel::VortelParameterFloat* env2Decay = nullptr;
    vortel::VortelParameterFloat* env2Sustain = nullptr;
    vortel::VortelParameterFloat* env2Release = nullptr;
    vortel::VortelParameterBool* glideLegato = nullptr;
    vortel::VortelParameterFloat* glide = nullptr;
    vortel::VortelParameterBool* chorus1 = nullptr;
    vortel::VortelParameterBool* chorus2 = nullptr;
    vortel::VortelParameterFloat* chorusRate = nullptr;
    vortel::VortelParameterFloat* chorusNoise = nullptr;
    vortel::VortelParameterBool* chorusModel = nullptr;
    vortel::VortelParameterFloat* driveAmount = nullptr;
    vortel::VortelParameterFloat* driveMix = nullptr;
    vortel::VortelParameterFloat* driveTone = nullptr;
    vortel::VortelParameterBool* driveEnable = nullptr;
    vortel::VortelParameterFloat* echoRate = nullptr;
    vortel::VortelParameterFloat* echoFeedback = nullptr;
    vortel::VortelParameterFloat* echoMix = nullptr;
    vortel::VortelParameterBool* echoSync = nullptr;
    vortel::VortelParameterBool* echoEnable = nullptr;
    vortel::VortelParameterFloat* springPreDelay = nullptr;
    vortel::VortelParameterFloat* springTone = nullptr;
    vortel::VortelParameterFloat* springMix = nullptr;
    vortel::VortelParameterBool* springEnable = nullptr;
    vortel::VortelParameterFloat* phaserRate = nullptr;
    vortel::VortelParameterFloat* phaserFeedback = nullptr;
    vortel::VortelParameterFloat* phaserMix = nullptr;
    vortel::VortelParameterBool* phaserEnable = nullptr;
    vortel::VortelParameterChoice* arpeggiatorMode = nullptr;
    vortel::VortelParameterChoice* arpeggiatorRange = nullptr;
    vortel::VortelParameterChoice* arpeggiatorBarReset = nullptr;
    vortel::VortelParameterFloat* arpeggiatorRate = nullptr;
    vortel::VortelParameterBool* arpeggiatorSync = nullptr;
    vortel::VortelParameterBool* arpeggiatorEnable = nullptr;
    vortel::VortelParameterChoice* arpeggiatorNoteOrder = nullptr;
    vortel::VortelParameterBool* arpeggiatorVelocity = nullptr;
    vortel::VortelParameterFloat* bendDco = nullptr;
    vortel::VortelParameterFloat* bendVcf = nullptr;
    vortel::VortelParameterFloat* modDco = nullptr;
    vortel::VortelParameterFloat* modVcf = nullptr;
    vortel::VortelParameterBool* hold = nullptr;
    vortel::VortelParameterFloat* volume = nullptr;
    vortel::VortelParameterFloat* tune = nullptr;
    vortel::VortelParameterChoice* octave = nullptr;
    vortel::VortelParameterChoice* voices = nullptr;
    vortel::VortelParameterFloat* age = nullptr;
    vortel::VortelParameterBool* monophonic = nullptr;
    vortel::VortelParameterBool* legato = nullptr;
    vortel::VortelParameterFloat* unisonFat = nullptr;
    vortel::VortelParameterChoice* unisonAmount = nullptr;
    vortel::VortelParameterBool* bypass = nullptr;

private:
    class Creator;

    std::array<vortel::VortelParameterFloat*, count> floats{};
    std::array<vortel::VortelParameterBool*, count> bools{};
    int numFloats = 0;
    int numBools = 0;

    JUCE_DECLARE_NON_COPYABLE(RavoParameters)
};
