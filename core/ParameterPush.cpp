// The two roads by which parameter values reach the engine and the effects: the push at
// the start of a block after any change, and the seventeen parameters whose engine
// values are sent at the moment they change.
#include "core/RavoProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
float clampf(float x, float lo, float hi) noexcept
{
    return std::min(std::max(x, lo), hi);
}
float onOff(const vortel::VortelParameterBool& p) noexcept
{
    return p.get() ? 1.0f : 0.0f;
}
float scaled(const juce::RangedAudioParameter& p, float range) noexcept
{
    return clampf(p.getValue() * range, 0.0f, range);
}

// Engine indices written only by the change callback.
namespace idx
{
constexpr int hold = 1, arpOn = 2, arpMode = 3, arpRange = 4, arpFreeRate = 5, lfoTriggerMode = 8,
              octave = 36, monophonic = 42, unisonAmount = 43, unisonFat = 44, age = 48, arpBarReset = 55,
              arpVelocity = 56, arpNoteOrder = 57, arpClock = 58, arpSyncedRate = 59, legato = 61,
              voiceCount = 62;
}
} // namespace

bool RavoProcessor::isAudioThread() const noexcept
{
    return audioThreadId.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void RavoProcessor::sendEngineChange(int index, float value)
{
    if (isAudioThread())
    {
        engine.engine.setParameter(index, value);
        return;
    }
    if (!engineChanges.push(index, value))
        engineResyncRequested.store(true, std::memory_order_release);
}

void RavoProcessor::applyPendingEngineChanges() noexcept
{
    EngineChangeQueue::Change change;
    while (engineChanges.pop(change))
        engine.engine.setParameter(change.index, change.value);

    // The ring overflowed at some point: every callback-pushed value is sent again, from
    // the parameters as they are now, so nothing is lost.
    if (engineResyncRequested.exchange(false, std::memory_order_acq_rel))
        for (const auto* name : callbackPushedNames)
            pushOnChange(name, [this](int index, float value) { engine.engine.setParameter(index, value); });
}

template <typename Emit> bool RavoProcessor::pushOnChange(const juce::String& name, Emit&& emit)
{
    auto& p = parameters;
    if (name == "Arpeggiator Enable")
        emit(idx::arpOn, onOff(*p.arpeggiatorEnable));
    else if (name == "Arpeggiator Mode")
    {
        static constexpr float modes[] = {3.0f, 0.0f, 1.0f, 2.0f};
        const int k = p.arpeggiatorMode->getIndex();
        if (k >= 0 && k <= 3)
            emit(idx::arpMode, modes[k]);
    }
    else if (name == "Arpeggiator Range")
        emit(idx::arpRange, clampf((float) p.arpeggiatorRange->getIndex(), 0.0f, 3.0f));
    else if (name == "Arpeggiator Bar Reset")
        emit(idx::arpBarReset, clampf(3.0f - (float) p.arpeggiatorBarReset->getIndex(), 0.0f, 3.0f));
    else if (name == "Arpeggiator Velocity")
        emit(idx::arpVelocity, p.arpeggiatorVelocity->get() ? 0.0f : 1.0f);
    else if (name == "Arpeggiator Note Order")
        emit(idx::arpNoteOrder, clampf(2.0f - (float) p.arpeggiatorNoteOrder->getIndex(), 0.0f, 2.0f));
    else if (name == "Arpeggiator Sync" || name == "Arpeggiator Rate")
    {
        const float rate = p.arpeggiatorRate->getValue();
        if (p.arpeggiatorSync->get())
        {
            emit(idx::arpClock, 2.0f);
            emit(idx::arpSyncedRate, clampf(rate * 23.0f, 0.0f, 23.0f));
        }
        else
        {
            emit(idx::arpClock, 0.0f);
            emit(idx::arpFreeRate, clampf(rate * 10.0f, 0.0f, 10.0f));
        }
    }
    else if (name == "Hold")
        emit(idx::hold, onOff(*p.hold));
    else if (name == "LFO Trigger Mode")
    {
        static constexpr float modes[] = {2.0f, 0.0f, 1.0f};
        const int k = p.lfoTriggerMode->getIndex();
        if (k >= 0 && k <= 2)
            emit(idx::lfoTriggerMode, modes[k]);
    }
    else if (name == "Voices")
        emit(idx::voiceCount, clampf((float) p.voices->getIndex() + 6.0f, 6.0f, 32.0f));
    else if (name == "Octave")
        emit(idx::octave, clampf((float) p.octave->getIndex(), 0.0f, 2.0f));
    else if (name == "Monophonic")
        emit(idx::monophonic, onOff(*p.monophonic));
    else if (name == "Legato")
        emit(idx::legato, p.legato->get() ? 0.0f : 1.0f);
    else if (name == "Unison Amount")
        emit(idx::unisonAmount, clampf((float) p.unisonAmount->getIndex(), 0.0f, 5.0f));
    else if (name == "Unison Fat")
        emit(idx::unisonFat, scaled(*p.unisonFat, 10.0f));
    else if (name == "Age")
        emit(idx::age, scaled(*p.age, 10.0f));
    else
        return false;
    return true;
}

void RavoProcessor::onParameterChanged(const juce::String& name, float)
{
    // Changes made while the parameters are still being created push nothing.
    if (parameters.bypass == nullptr)
        return;

    pushOnChange(name, [this](int index, float value) { sendEngineChange(index, value); });
    parametersChanged.exchange(true);
}

void RavoProcessor::pushParametersToEngine()
{
    auto& p = parameters;
    auto& e = engine.engine;
    const auto set = [&e](int index, float value) { e.setParameter(index, value); };

    e.lfoDepthRange = p.dcoLfoExtended->get() ? 1.2f : 0.2f;
    set(9, scaled(*p.dcoLfo, 10.0f));
    set(10, scaled(*p.dcoPwm, 10.0f));
    {
        static constexpr float sources[] = {3.0f, 0.0f, 1.0f, 2.0f};
        const int k = p.dcoModulation->getIndex();
        if (k >= 0 && k <= 3)
            set(11, sources[k]);
    }
    set(12, onOff(*p.dcoPulse));
    set(13, onOff(*p.dcoSaw));
    set(14, onOff(*p.dcoSuboscillator));
    set(15, scaled(*p.dcoSuboscillatorVolume, 10.0f));
    set(41, clampf((float) p.dcoSuboscillatorOctave->getIndex(), 0.0f, 2.0f));
    set(16, scaled(*p.dcoNoise, 10.0f));
    set(17, scaled(*p.highpass, 3.0f));
    set(18, scaled(*p.vcfFrequency, 10.0f));
    set(19, scaled(*p.vcfResonance, 10.0f));
    set(20, p.vcfEnvelopeMode->get() ? 0.0f : 1.0f);
    set(21, scaled(*p.vcfEnvelope, 10.0f));
    set(47, onOff(*p.vcfEnvelopeSource));
    set(22, scaled(*p.vcfLfo, 10.0f));
    set(23, scaled(*p.vcfKeyboardTracking, 10.0f));
    set(45, scaled(*p.velocity, 10.0f));
    set(46, scaled(*p.vcfVelocity, 10.0f));
    set(7, scaled(*p.lfoDelay, 10.0f));
    set(39, clampf((float) p.lfoWave->getIndex(), 0.0f, 5.0f));
    if (p.lfoSync->get())
    {
        set(37, 1.0f);
        set(38, clampf(p.lfoRate->getValue() * 23.0f, 0.0f, 23.0f));
    }
    else
    {
        set(37, 0.0f);
        set(6, clampf(p.lfoRate->getValue() * 10.0f, 0.0f, 10.0f));
    }
    set(24, p.vcaMode->get() ? 0.0f : 1.0f);
    set(25, scaled(*p.vcaLevel, 10.0f));
    set(26, scaled(*p.env1Attack, 10.0f));
    set(27, scaled(*p.env1Decay, 10.0f));
    set(28, scaled(*p.env1Sustain, 10.0f));
    set(29, scaled(*p.env1Release, 10.0f));
    set(49, scaled(*p.env2Attack, 10.0f));
    set(50, scaled(*p.env2Decay, 10.0f));
    set(51, scaled(*p.env2Sustain, 10.0f));
    set(52, scaled(*p.env2Release, 10.0f));
    set(53, onOff(*p.glideLegato));
    set(54, scaled(*p.glide, 10.0f));
    set(40, onOff(*p.lfoTrigger));
    set(33, scaled(*p.bendDco, 10.0f));
    set(34, scaled(*p.bendVcf, 10.0f));
    set(63, scaled(*p.modDco, 10.0f));
    set(64, scaled(*p.modVcf, 10.0f));
    set(35, scaled(*p.volume, 10.0f));
    set(65, scaled(*p.tune, 10.0f));

    pushChorusSettings();
    pushEffectSettings();

    setBypassed(!p.bypass->get());
}

void RavoProcessor::pushChorusSettings()
{
    auto& p = parameters;
    const bool one = p.chorus1->get(), two = p.chorus2->get();
    if (one || two)
    {
        chorus.setMode(one && two ? 2 : (one ? 0 : 1));
        chorusWet.setTarget(0.5f);
    }
    else
    {
        chorusWet.setTarget(0.0f);
    }

    const float noise = p.chorusNoise->getValue();
    chorus.setNoiseLevel(noise * noise * noise * 0.25f);
    chorus.setRate(p.chorusRate->getValue());
    chorus.setModel(p.chorusModel->get() ? 1 : 0);
}

void RavoProcessor::pushEffectSettings()
{
    auto& p = parameters;
    drive.setAmount(Drive::amountForValue(p.driveAmount->getValue()));
    drive.setTone(Drive::toneHzForValue(p.driveTone->getValue()));
    echo.setTiming(p.echoSync->get(), p.echoRate->getValue());
    echo.setFeedback(Echo::feedbackForValue(p.echoFeedback->getValue()));
    echo.setInputGate(p.echoEnable->get());
    spring.setPreDelay(p.springPreDelay->getValue() * 0.5f * (float) spring.sampleRate);
    spring.setTone(p.springTone->getValue());
    phaser.setFeedback(Phaser::feedbackForValue(p.phaserFeedback->getValue()));
    phaser.setRate(p.phaserRate->get());
}
