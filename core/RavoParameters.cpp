/*
 * Builds the 83 host parameters in one fixed order through the Creator helper. Creator allocates
 * each parameter, stores its pointer in the named slot and in `all` at its host index, and hands
 * it to the owning processor. Continuous and two-state parameters are also listed in `floats` or
 * `bools`, which are the only lists `updateSmoothers` and `prepareSmoothers` walk, so choice
 * parameters get no smoother handling here. Each parameter's change callback carries the host
 * index it was stored at, and `find` searches `all` by name.
 */
#include "core/RavoParameters.h"

#include "base/RavoParameterTexts.h"

using vortel::ParameterChangeCallback;
using vortel::VortelParameterBool;
using vortel::VortelParameterChoice;
using vortel::VortelParameterFloat;

namespace
{
// Ramp time of every parameter's value smoother, in seconds.
constexpr double smootherRampSeconds = 0.01;

// Labels are the integers from `first` to `last` inclusive; 6..32 gives 27 labels, and `first >
// last` gives none.
juce::StringArray numberLabels(int first, int last)
{
    juce::StringArray labels;
    for (int n = first; n <= last; ++n)
        labels.add(juce::String(n));
    return labels;
}
} // namespace

// Allocates each parameter, stores its pointer in its slot, then adds it to the owner.
class RavoParameters::Creator
{
public:
    // The callback is taken by value and moved in; every parameter's callback later holds its own
    // copy of it.
    Creator(RavoParameters& parametersToFill, juce::AudioProcessor& ownerToAddTo,
            IndexedChangeCallback callback)
        : parameters(parametersToFill), owner(ownerToAddTo), onChange(std::move(callback))
    {
    }

    // A continuous parameter of range kind 0: 0..1 shown as a percentage.
    void percent(VortelParameterFloat*& slot, const char* name, int version, float normalisedDefault)
    {
        // Percent parameters are ranged ones fixed to 0..1, so the default is both normalised and
        // real here.
        ranged(slot, name, version, normalisedDefault, vortel::percent, 0.0f, 1.0f);
    }

    void ranged(VortelParameterFloat*& slot, const char* name, int version, float normalisedDefault,
                vortel::RangeKind kind, float start, float end)
    {
        // The callback is made before `addSmoothed` runs `add`, so it still captures the index
        // this parameter is about to take.
        slot = new VortelParameterFloat({name, version}, normalisedDefault, nextCallback(), kind, start, end);
        addSmoothed(slot);
    }

    // A continuous 0..1 parameter with texts of its own.
    void custom(VortelParameterFloat*& slot, const char* name, int version, float normalisedDefault,
                ravo::FloatTexts texts)
    {
        // `texts` was taken by value, so its text and parse functions can be moved into the
        // parameter.
        slot = new VortelParameterFloat({name, version}, normalisedDefault,
                                        juce::NormalisableRange<float>(0.0f, 1.0f), std::move(texts.text),
                                        std::move(texts.parse), nextCallback());
        addSmoothed(slot);
    }

    void toggle(VortelParameterBool*& slot, const char* name, int version, bool defaultState,
                const juce::StringArray& labels = {"off", "on"})
    {
        slot = new VortelParameterBool({name, version}, defaultState, nextCallback(), labels);
        // Two-state parameters get a smoother entry too; choice parameters do not.
        parameters.bools[static_cast<size_t>(parameters.numBools++)] = slot;
        add(slot);
    }

    void choice(VortelParameterChoice*& slot, const char* name, int version, float normalisedDefault,
                const juce::StringArray& labels)
    {
        slot = new VortelParameterChoice({name, version}, normalisedDefault, nextCallback(), labels);
        add(slot);
    }

private:
    RavoParameters& parameters;
    juce::AudioProcessor& owner;
    IndexedChangeCallback onChange;
    // The host index of the next parameter, which is also the number of parameters added so far.
    int nextIndex = 0;

    // The callback of the parameter about to be added, which takes the next host index.
    ParameterChangeCallback nextCallback() const
    {
        // Captures a copy of `onChange` and the current `nextIndex`, so it must be called before
        // `add` increments the index. Every creating method does this by passing the result to the
        // constructor first: `lfoRate`, created first, reports index 0.
        return [callback = onChange, index = nextIndex](const juce::String& name, float value)
        { callback(index, name, value); };
    }

    void addSmoothed(VortelParameterFloat* parameter)
    {
        parameters.floats[static_cast<size_t>(parameters.numFloats++)] = parameter;
        add(parameter);
    }

    void add(juce::RangedAudioParameter* parameter)
    {
        // Checks, in debug builds only, that no more than `count` (83) parameters are added.
        jassert(nextIndex < count);
        // The position in `all` is the host index, the same one the parameter's callback reports.
        parameters.all[static_cast<size_t>(nextIndex++)] = parameter;
        // From here the processor owns the object; the slots and arrays keep only non-owning
        // pointers.
        owner.addParameter(parameter);
    }
};

void RavoParameters::create(juce::AudioProcessor& owner, ParameterChangeCallback onChange)
{
    // Adapts a callback that ignores the host index by wrapping it in one that drops the index.
    create(owner, [callback = std::move(onChange)](int, const juce::String& name, float value)
           { callback(name, value); });
}

void RavoParameters::create(juce::AudioProcessor& owner, IndexedChangeCallback onChange)
{
    using namespace ravo;
    // The Creator writes into this object's slots and arrays through the reference it holds.
    Creator c(*this, owner, std::move(onChange));

    // Host order. Versions: 2 for the drive and phaser parameters, 1 for the rest.
    // Defaults: normalised for continuous and choice parameters, a state for toggles.
    // class     slot                    name                          ver default range, labels, texts
    c.custom(lfoRate, "LFO Rate", 1, 0.5f, lfoRateTexts(lfoSync));
    c.choice(lfoWave, "LFO Wave", 1, 0.0f, {"SINE", "TRIANGLE", "SQUARE", "SAW UP", "SAW DOWN", "S&H"});
    c.toggle(lfoSync, "LFO Sync", 1, false);
    c.percent(lfoDelay, "LFO Delay", 1, 0.0f);
    c.choice(lfoTriggerMode, "LFO Trigger Mode", 1, 0.0f, {"MOD WHEEL", "MANUAL", "AUTO"});
    c.toggle(lfoTrigger, "LFO Trigger", 1, false);
    c.custom(dcoLfo, "DCO LFO", 1, 0.0f, dcoLfoTexts(dcoLfoExtended));
    c.toggle(dcoLfoExtended, "DCO LFO Extended", 1, false);
    c.percent(dcoPwm, "DCO PWM", 1, 0.0f);
    c.choice(dcoModulation, "DCO Modulation", 1, 1.0f, {"ENV2", "ENV1", "MANUAL", "LFO"});
    c.toggle(dcoPulse, "DCO Pulse", 1, true);
    c.toggle(dcoSaw, "DCO Saw", 1, true);
    c.toggle(dcoSuboscillator, "DCO Suboscillator", 1, false);
    c.choice(dcoSuboscillatorOctave, "DCO Suboscillator Octave", 1, 0.0f, {"-12", "-24", "-36"});
    c.percent(dcoSuboscillatorVolume, "DCO Suboscillator Volume", 1, 0.0f);
    c.percent(dcoNoise, "DCO Noise", 1, 0.0f);
    c.percent(highpass, "Highpass", 1, 0.0f);
    c.percent(vcfFrequency, "VCF Frequency", 1, 0.66f);
    c.percent(vcfResonance, "VCF Resonance", 1, 0.1f);
    c.toggle(vcfEnvelopeMode, "VCF Envelope Mode", 1, false, {"POSITIVE", "NEGATIVE"});
    c.toggle(vcfEnvelopeSource, "VCF Envelope Source", 1, false, {"ENV1", "ENV2"});
    c.percent(vcfEnvelope, "VCF Envelope", 1, 0.0f);
    c.percent(vcfLfo, "VCF LFO", 1, 0.0f);
    c.percent(vcfKeyboardTracking, "VCF Keyboard Tracking", 1, 0.0f);
    c.percent(vcfVelocity, "VCF Velocity", 1, 0.0f);
    c.toggle(vcaMode, "VCA Mode", 1, false, {"ENVELOPE", "GATE"});
    c.percent(vcaLevel, "VCA Level", 1, 0.5f);
    c.percent(velocity, "Velocity", 1, 0.0f);
    c.percent(env1Attack, "ENV1 Attack", 1, 0.0f);
    c.percent(env1Decay, "ENV1 Decay", 1, 0.0f);
    c.percent(env1Sustain, "ENV1 Sustain", 1, 1.0f);
    c.percent(env1Release, "ENV1 Release", 1, 0.1f);
    c.percent(env2Attack, "ENV2 Attack", 1, 0.0f);
    c.percent(env2Decay, "ENV2 Decay", 1, 0.0f);
    c.percent(env2Sustain, "ENV2 Sustain", 1, 1.0f);
    c.percent(env2Release, "ENV2 Release", 1, 0.1f);
    c.toggle(glideLegato, "Glide Legato", 1, false, {"ALWAYS", "LEGATO"});
    c.percent(glide, "Glide", 1, 0.0f);
    c.toggle(chorus1, "Chorus I", 1, false);
    c.toggle(chorus2, "Chorus II", 1, false);
    c.custom(chorusRate, "Chorus Rate", 1, 0.5f, chorusRateTexts());
    c.percent(chorusNoise, "Chorus Noise", 1, 0.15f);
    c.toggle(chorusModel, "Chorus Model", 1, false, {"R6", "R60"});
    c.percent(driveAmount, "Drive Amount", 2, 0.5f);
    c.percent(driveMix, "Drive Mix", 2, 0.5f);
    c.percent(driveTone, "Drive Tone", 2, 1.0f);
    c.toggle(driveEnable, "Drive Enable", 2, false);
    c.custom(echoRate, "Echo Rate", 1, 0.5f, echoRateTexts(echoSync));
    c.percent(echoFeedback, "Echo Feedback", 1, 0.5f);
    c.percent(echoMix, "Echo Mix", 1, 0.5f);
    c.toggle(echoSync, "Echo Sync", 1, true);
    c.toggle(echoEnable, "Echo Enable", 1, false);
    c.custom(springPreDelay, "Spring PreDelay", 1, 0.0f, springPreDelayTexts());
    c.percent(springTone, "Spring Tone", 1, 0.5f);
    c.percent(springMix, "Spring Mix", 1, 0.5f);
    c.toggle(springEnable, "Spring Enable", 1, false);
    // Phaser Rate spans 0.01 to 20 with the frequency range kind; its default of 0.5 is
    // normalised, not a value in that span.
    c.ranged(phaserRate, "Phaser Rate", 2, 0.5f, vortel::frequency, 0.01f, 20.0f);
    // Phaser Feedback is bipolar, from -100 to 100.
    c.ranged(phaserFeedback, "Phaser Feedback", 2, 0.5f, vortel::bipolarHundred, -100.0f, 100.0f);
    c.percent(phaserMix, "Phaser Mix", 2, 0.5f);
    c.toggle(phaserEnable, "Phaser Enable", 2, false);
    c.choice(arpeggiatorMode, "Arpeggiator Mode", 1, 1.0f, {"RANDOM", "DOWN", "UP & DOWN", "UP"});
    c.choice(arpeggiatorRange, "Arpeggiator Range", 1, 1.0f, {"4 OCT", "3 OCT", "2 OCT", "1 OCT"});
    c.choice(arpeggiatorBarReset, "Arpeggiator Bar Reset", 1, 1.0f, {"4 BARS", "2 BARS", "1 BAR", "OFF"});
    c.custom(arpeggiatorRate, "Arpeggiator Rate", 1, 0.5f, arpeggiatorRateTexts(arpeggiatorSync));
    c.toggle(arpeggiatorSync, "Arpeggiator Sync", 1, true);
    c.toggle(arpeggiatorEnable, "Arpeggiator Enable", 1, false);
    c.choice(arpeggiatorNoteOrder, "Arpeggiator Note Order", 1, 0.0f, {"CHORD", "PLAY", "PITCH"});
    c.toggle(arpeggiatorVelocity, "Arpeggiator Velocity", 1, false, {"EACH", "LAST"});
    c.custom(bendDco, "Bend DCO", 1, 0.0f, bendDcoTexts());
    c.percent(bendVcf, "Bend VCF", 1, 0.0f);
    c.custom(modDco, "Mod DCO", 1, 0.5f, modDcoTexts());
    c.custom(modVcf, "Mod VCF", 1, 0.5f, modVcfTexts());
    c.toggle(hold, "Hold", 1, false);
    c.percent(volume, "Volume", 1, 0.5f);
    c.custom(tune, "Tune", 1, 0.5f, tuneTexts());
    c.choice(octave, "Octave", 1, 0.0f, {"DOWN", "NORMAL", "UP"});
    // Voices offers 27 choices, labelled 6 to 32.
    c.choice(voices, "Voices", 1, 0.0f, numberLabels(6, 32));
    c.percent(age, "Age", 1, 0.0f);
    c.toggle(monophonic, "Monophonic", 1, true);
    c.toggle(legato, "Legato", 1, false);
    c.percent(unisonFat, "Unison Fat", 1, 0.0f);
    // Unison Amount offers 6 choices, labelled 1 to 6.
    c.choice(unisonAmount, "Unison Amount", 1, 0.0f, numberLabels(1, 6));
    // On lets the processor sound; it is created last, and its existence tells the
    // processor's change callback that creation is over.
    c.toggle(bypass, "Bypass", 1, true);
}

void RavoParameters::updateSmoothers() noexcept
{
    // Only the `numFloats` entries filled by `create` are visited, so before `create` nothing
    // runs.
    for (int i = 0; i < numFloats; ++i)
        floats[static_cast<size_t>(i)]->updateSmoother();
    for (int i = 0; i < numBools; ++i)
        bools[static_cast<size_t>(i)]->updateSmoother();
}

void RavoParameters::prepareSmoothers(double sampleRate) noexcept
{
    // Hands over the current values first, so each reset below settles on them rather than on an
    // older target.
    updateSmoothers();
    // A 10 ms ramp spans 480 samples at 48 kHz.
    for (int i = 0; i < numFloats; ++i)
        floats[static_cast<size_t>(i)]->valueSmoother.reset(sampleRate, smootherRampSeconds);
    for (int i = 0; i < numBools; ++i)
        bools[static_cast<size_t>(i)]->valueSmoother.reset(sampleRate, smootherRampSeconds);
}

juce::RangedAudioParameter* RavoParameters::find(const juce::String& name) const noexcept
{
    // Linear search in host order that returns the first exact, case-sensitive name match. Null
    // slots are skipped, so before `create` it always returns nullptr.
    for (auto* parameter : all)
        if (parameter != nullptr && parameter->name == name)
            return parameter;
    return nullptr;
}
