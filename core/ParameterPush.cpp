// The two roads by which parameter values reach the engine and the effects: the push at
// the start of a block after any change, and the parameters whose engine values are sent
// at the moment they change. Both read the routes below, one row per host parameter.
#include "core/RavoProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
namespace E = ravo::EngineParam;
using P = RavoParameters;
using FloatSlot = vortel::VortelParameterFloat* RavoParameters::*;
using BoolSlot = vortel::VortelParameterBool* RavoParameters::*;
using ChoiceSlot = vortel::VortelParameterChoice* RavoParameters::*;

// Engine values of the choices whose order differs from the engine's.
constexpr float dcoModulationSources[] = {3.0f, 0.0f, 1.0f, 2.0f}; // ENV2, ENV1, MANUAL, LFO
constexpr float arpeggiatorModes[] = {3.0f, 0.0f, 1.0f, 2.0f};     // RANDOM, DOWN, UP & DOWN, UP
constexpr float lfoTriggerModes[] = {2.0f, 0.0f, 1.0f};            // MOD WHEEL, MANUAL, AUTO

// Synchronised rates run over the 24 note lengths, free ones over the 0..10 scale.
constexpr float syncedRateSpan = 23.0f;
constexpr float freeRateSpan = 10.0f;

// One host parameter and how its value becomes engine values.
struct EngineRoute
{
    enum class Rule : std::uint8_t
    {
        scaled,     // clamp(v × span, 0, span)
        on,         // 1 when on, else 0
        off,        // 0 when on, else 1
        index,      // clamp(base + step × k, low, high)
        mapped,     // map[k]; a k outside the map pushes nothing
        syncedRate, // sync on: clock := syncedClock, then syncedIndex := clamp(rate × 23, 0, 23);
                    // off: clock := 0, then freeIndex := clamp(rate × 10, 0, 10)
    };

    Rule rule = Rule::scaled;
    E::Index engineIndex = E::transpose; // the clock index for syncedRate
    FloatSlot floatSlot = nullptr;       // scaled, and the rate of syncedRate
    BoolSlot boolSlot = nullptr;         // on, off, and the sync switch of syncedRate
    ChoiceSlot choiceSlot = nullptr;     // index, mapped
    float span = 0.0f;
    float base = 0.0f, step = 1.0f, low = 0.0f, high = 0.0f;
    const float* map = nullptr;
    int mapSize = 0;
    float syncedClock = 0.0f;
    E::Index syncedIndex = E::transpose, freeIndex = E::transpose;
};

constexpr EngineRoute scaled(FloatSlot slot, E::Index engineIndex, float span)
{
    EngineRoute r;
    r.rule = EngineRoute::Rule::scaled;
    r.floatSlot = slot;
    r.engineIndex = engineIndex;
    r.span = span;
    return r;
}

constexpr EngineRoute on(BoolSlot slot, E::Index engineIndex)
{
    EngineRoute r;
    r.rule = EngineRoute::Rule::on;
    r.boolSlot = slot;
    r.engineIndex = engineIndex;
    return r;
}

constexpr EngineRoute off(BoolSlot slot, E::Index engineIndex)
{
    EngineRoute r = on(slot, engineIndex);
    r.rule = EngineRoute::Rule::off;
    return r;
}

// clamp(k, 0, high)
constexpr EngineRoute index(ChoiceSlot slot, E::Index engineIndex, float high)
{
    EngineRoute r;
    r.rule = EngineRoute::Rule::index;
    r.choiceSlot = slot;
    r.engineIndex = engineIndex;
    r.high = high;
    return r;
}

// clamp(low + k, low, high)
constexpr EngineRoute offsetIndex(ChoiceSlot slot, E::Index engineIndex, float low, float high)
{
    EngineRoute r = index(slot, engineIndex, high);
    r.base = low;
    r.low = low;
    return r;
}

// clamp(high - k, 0, high)
constexpr EngineRoute reversedIndex(ChoiceSlot slot, E::Index engineIndex, float high)
{
    EngineRoute r = index(slot, engineIndex, high);
    r.base = high;
    r.step = -1.0f;
    return r;
}

template <int N> constexpr EngineRoute mapped(ChoiceSlot slot, E::Index engineIndex, const float (&map)[N])
{
    EngineRoute r;
    r.rule = EngineRoute::Rule::mapped;
    r.choiceSlot = slot;
    r.engineIndex = engineIndex;
    r.map = map;
    r.mapSize = N;
    return r;
}

constexpr EngineRoute syncedRate(BoolSlot sync, FloatSlot rate, E::Index clock, float syncedClock,
                                 E::Index syncedIndex, E::Index freeIndex)
{
    EngineRoute r;
    r.rule = EngineRoute::Rule::syncedRate;
    r.boolSlot = sync;
    r.floatSlot = rate;
    r.engineIndex = clock;
    r.syncedClock = syncedClock;
    r.syncedIndex = syncedIndex;
    r.freeIndex = freeIndex;
    return r;
}

// The block push, in the order it writes the engine.
constexpr EngineRoute blockRoutes[] = {
    scaled(&P::dcoLfo, E::dcoLfo, 10.0f),
    scaled(&P::dcoPwm, E::dcoPwm, 10.0f),
    mapped(&P::dcoModulation, E::dcoMod, dcoModulationSources),
    on(&P::dcoPulse, E::dcoPulse),
    on(&P::dcoSaw, E::dcoSaw),
    on(&P::dcoSuboscillator, E::dcoSub),
    scaled(&P::dcoSuboscillatorVolume, E::dcoSubVol, 10.0f),
    index(&P::dcoSuboscillatorOctave, E::subDiv, 2.0f),
    scaled(&P::dcoNoise, E::dcoNoise, 10.0f),
    scaled(&P::highpass, E::hpf, 3.0f),
    scaled(&P::vcfFrequency, E::vcfFreq, 10.0f),
    scaled(&P::vcfResonance, E::vcfRes, 10.0f),
    off(&P::vcfEnvelopeMode, E::vcfMode),
    scaled(&P::vcfEnvelope, E::vcfEnv, 10.0f),
    on(&P::vcfEnvelopeSource, E::vcfEnvSel),
    scaled(&P::vcfLfo, E::vcfLfo, 10.0f),
    scaled(&P::vcfKeyboardTracking, E::vcfKybd, 10.0f),
    scaled(&P::velocity, E::vel2Vol, 10.0f),
    scaled(&P::vcfVelocity, E::vel2Cut, 10.0f),
    scaled(&P::lfoDelay, E::lfoDelay, 10.0f),
    index(&P::lfoWave, E::lfoShape, 5.0f),
    syncedRate(&P::lfoSync, &P::lfoRate, E::lfoSync, 1.0f, E::lfoStep, E::lfoRate),
    off(&P::vcaMode, E::vcaMode),
    scaled(&P::vcaLevel, E::vcaLevel, 10.0f),
    scaled(&P::env1Attack, E::envA, 10.0f),
    scaled(&P::env1Decay, E::envD, 10.0f),
    scaled(&P::env1Sustain, E::envS, 10.0f),
    scaled(&P::env1Release, E::envR, 10.0f),
    scaled(&P::env2Attack, E::env2A, 10.0f),
    scaled(&P::env2Decay, E::env2D, 10.0f),
    scaled(&P::env2Sustain, E::env2S, 10.0f),
    scaled(&P::env2Release, E::env2R, 10.0f),
    on(&P::glideLegato, E::glideMode),
    scaled(&P::glide, E::glideRate, 10.0f),
    on(&P::lfoTrigger, E::lfoTrig),
    scaled(&P::bendDco, E::bendDco, 10.0f),
    scaled(&P::bendVcf, E::bendVcf, 10.0f),
    scaled(&P::modDco, E::modDco, 10.0f),
    scaled(&P::modVcf, E::modVcf, 10.0f),
    scaled(&P::volume, E::volume, 10.0f),
    scaled(&P::tune, E::tune, 10.0f),
};

// Sent at the moment they change, by the change callback, and never by the block push: a
// push of these on every change would undo the engine's own state (held notes, voices).
constexpr EngineRoute changeRoutes[] = {
    on(&P::arpeggiatorEnable, E::arpOn),
    mapped(&P::arpeggiatorMode, E::arpMode, arpeggiatorModes),
    index(&P::arpeggiatorRange, E::arpRange, 3.0f),
    reversedIndex(&P::arpeggiatorBarReset, E::arpReset, 3.0f),
    off(&P::arpeggiatorVelocity, E::arpVelMode),
    reversedIndex(&P::arpeggiatorNoteOrder, E::arpOrder, 2.0f),
    syncedRate(&P::arpeggiatorSync, &P::arpeggiatorRate, E::arpSync, 2.0f, E::arpStep, E::arpRate),
    on(&P::hold, E::hold),
    mapped(&P::lfoTriggerMode, E::lfoMode, lfoTriggerModes),
    offsetIndex(&P::voices, E::poly, 6.0f, 32.0f),
    index(&P::octave, E::octave, 2.0f),
    on(&P::monophonic, E::mode),
    off(&P::legato, E::trigOff),
    index(&P::unisonAmount, E::unison, 5.0f),
    scaled(&P::unisonFat, E::fatness, 10.0f),
    scaled(&P::age, E::age, 10.0f),
};

constexpr int numChangeRoutes = static_cast<int>(sizeof(changeRoutes) / sizeof(changeRoutes[0]));
static_assert(numChangeRoutes <= 32, "one overflow bit per change route");
static_assert(numChangeRoutes < 128, "a route number fits the per-parameter table");

float clampf(float x, float lo, float hi) noexcept
{
    return std::min(std::max(x, lo), hi);
}

// Writes the engine values of one route, from the parameters as they are now.
template <typename Emit> void emitRoute(const EngineRoute& r, const RavoParameters& p, Emit&& emit)
{
    using Rule = EngineRoute::Rule;
    switch (r.rule)
    {
    case Rule::scaled:
        emit(r.engineIndex, clampf((p.*r.floatSlot)->getValue() * r.span, 0.0f, r.span));
        break;
    case Rule::on:
        emit(r.engineIndex, (p.*r.boolSlot)->get() ? 1.0f : 0.0f);
        break;
    case Rule::off:
        emit(r.engineIndex, (p.*r.boolSlot)->get() ? 0.0f : 1.0f);
        break;
    case Rule::index:
    {
        const auto k = static_cast<float>((p.*r.choiceSlot)->getIndex());
        emit(r.engineIndex, clampf(r.base + r.step * k, r.low, r.high));
        break;
    }
    case Rule::mapped:
    {
        const int k = (p.*r.choiceSlot)->getIndex();
        if (k >= 0 && k < r.mapSize)
            emit(r.engineIndex, r.map[k]);
        break;
    }
    case Rule::syncedRate:
    {
        const float rate = (p.*r.floatSlot)->getValue();
        if ((p.*r.boolSlot)->get())
        {
            emit(r.engineIndex, r.syncedClock);
            emit(r.syncedIndex, clampf(rate * syncedRateSpan, 0.0f, syncedRateSpan));
        }
        else
        {
            emit(r.engineIndex, 0.0f);
            emit(r.freeIndex, clampf(rate * freeRateSpan, 0.0f, freeRateSpan));
        }
        break;
    }
    }
}

// Whether a route reads that parameter.
bool routeReads(const EngineRoute& r, const RavoParameters& p, const juce::RangedAudioParameter* parameter)
{
    return (r.floatSlot != nullptr && p.*r.floatSlot == parameter) ||
           (r.boolSlot != nullptr && p.*r.boolSlot == parameter) ||
           (r.choiceSlot != nullptr && p.*r.choiceSlot == parameter);
}
} // namespace

void RavoProcessor::mapChangeRoutes() noexcept
{
    changeRouteOf.fill(-1);
    for (int i = 0; i < RavoParameters::count; ++i)
        for (int route = 0; route < numChangeRoutes; ++route)
            if (routeReads(changeRoutes[route], parameters, parameters.all[static_cast<size_t>(i)]))
                changeRouteOf[static_cast<size_t>(i)] = static_cast<std::int8_t>(route);
}

void RavoProcessor::onParameterChanged(int hostIndex, float)
{
    smootherTargetsStale.store(true, std::memory_order_release);

    // Changes made while the parameters are still being created push nothing.
    if (parameters.bypass == nullptr)
        return;

    const int route = hostIndex >= 0 && hostIndex < RavoParameters::count
                          ? changeRouteOf[static_cast<size_t>(hostIndex)]
                          : -1;
    if (route >= 0)
    {
        bool queued = true;
        emitRoute(changeRoutes[route], parameters,
                  [&](int index, float value) { queued = engineChanges.push(index, value) && queued; });
        if (!queued)
            overflowedRoutes.fetch_or(std::uint32_t{1} << route, std::memory_order_release);
    }
    markParametersChanged();
}

void RavoProcessor::applyPendingEngineChanges() noexcept
{
    auto& e = engine.engine;
    EngineChangeQueue::Change change;
    while (engineChanges.pop(change))
        e.setParameter(change.index, change.value);

    // Changes that found the queue full are sent now, from the parameters as they are, so
    // the engine still ends on the latest values. Most blocks find none: a plain read
    // spares them the locked exchange.
    if (overflowedRoutes.load(std::memory_order_relaxed) == 0)
        return;
    const auto overflowed = overflowedRoutes.exchange(0, std::memory_order_acq_rel);
    for (int route = 0; route < numChangeRoutes; ++route)
        if ((overflowed >> route) & 1u)
            emitRoute(changeRoutes[route], parameters,
                      [&e](int index, float value) { e.setParameter(index, value); });
}

void RavoProcessor::pushParametersToEngine()
{
    auto& p = parameters;
    auto& e = engine.engine;

    e.lfoDepthRange = p.dcoLfoExtended->get() ? 1.2f : 0.2f;
    for (const auto& route : blockRoutes)
        emitRoute(route, p, [&e](int index, float value) { e.setParameter(index, value); });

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
