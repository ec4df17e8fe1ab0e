#include "effects/BbdChorus.h"

#include "effects/EffectRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 2.0 * pi;

struct ModeSettings
{
    float rateR6Hz;
    float rateR60Hz;
    bool sineShape;        // negative cosine, else triangle
    bool offsetRightPhase; // right LFO offset by the stereo phase, else in phase
    double minDelaySeconds;
    double maxDelaySeconds;
};

// Modes I, II and I+II.
constexpr ModeSettings modeTable[] = {
    {0.4f, 0.513f, false, true, 0.00166, 0.00535},
    {0.67f, 0.863f, false, true, 0.00166, 0.00535},
    {8.06f, 9.75f, true, false, 0.0033, 0.0037},
};

const ModeSettings& settingsFor(int mode) noexcept
{
    return modeTable[std::clamp(mode, 0, 2)];
}

double wrapPhase(double p) noexcept
{
    p = std::fmod(p, twoPi);
    return p < 0.0 ? p + twoPi : p;
}
} // namespace

BbdChorus::BbdChorus()
{
    for (auto& a : amplitude)
        jumpTo(a, 1.0f);
    line.setStages(stages);
    updateLfo();
    resetState();
}

void BbdChorus::prepare(double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    line.prepare(sampleRate);
    for (auto* filter : {&inputHighPass, &inputLowPass, &outputLowPass1, &outputLowPass2})
        filter->setSampleRate(sampleRate);

    const auto roundedBlock = std::max(4, (blockSize + 3) / 4 * 4);
    workBuffer.setSize(numChannels, roundedBlock);

    updateLfo();
    resetState();
}

void BbdChorus::reset() noexcept
{
    updateLfo();
    resetState();
}

void BbdChorus::resetState() noexcept
{
    line.reset();
    for (auto* filter : {&inputHighPass, &inputLowPass, &outputLowPass1, &outputLowPass2})
        filter->reset();

    phase.fill(0.0);
    for (auto& a : amplitude)
        jumpTo(a, 1.0f);
    if (settingsFor(mode.load(std::memory_order_relaxed)).offsetRightPhase)
        phase[1] = wrapPhase(phase[0] + stereoPhase * pi / 2.0);

    noiseLevel.reset(sampleRate, noiseRampSeconds);
    line.setClock(stages / (2.0 * initialDelaySeconds));
    line.reset();
}

void BbdChorus::configureForProduct(double newSampleRate) noexcept
{
    setStages(productStages);
    setStereoPhase(productStereoPhase);
    setDepth(productDepth);

    const auto halfRate = static_cast<float>(newSampleRate * 0.5);
    setOutputLowPassCutoff(halfRate <= productOutputLowPassHz ? halfRate - 1.0f : productOutputLowPassHz);
}

void BbdChorus::setStages(int newStages) noexcept
{
    stages = newStages;
    line.setStages(newStages);
    line.setClock(stages / (2.0 * initialDelaySeconds));
}

void BbdChorus::setMode(int newMode) noexcept
{
    mode.store(newMode, std::memory_order_relaxed);
    changed.store(true);
}

void BbdChorus::setModel(int newModel) noexcept
{
    model.store(newModel, std::memory_order_relaxed);
    changed.store(true);
}

void BbdChorus::setRate(float v) noexcept
{
    const auto factor = v > 0.5f ? 1.0f + 2.0f * 3.0f * (v - 0.5f) : 0.1f + 2.0f * 0.9f * v;
    rateFactor.store(factor, std::memory_order_relaxed);
    changed.store(true);
}

void BbdChorus::setStereoPhase(float v) noexcept
{
    stereoPhase = 2.0f * v;
    updateLfo();
}

void BbdChorus::updateLfo() noexcept
{
    const auto& settings = settingsFor(mode.load(std::memory_order_relaxed));
    const auto baseRate =
        model.load(std::memory_order_relaxed) == modelR60 ? settings.rateR60Hz : settings.rateR6Hz;

    lfoRate = baseRate * rateFactor.load(std::memory_order_relaxed);
    lfoShape = settings.sineShape ? negativeCosine : triangle;
    lfoIncrement = lfoRate * twoPi / sampleRate;

    if (settings.offsetRightPhase)
        phase[1] = wrapPhase(phase[0] + stereoPhase * pi / 2.0);
    else
        phase[1] = std::clamp(phase[0], 0.0, twoPi);
}

float BbdChorus::nextLfoValue(int channel) noexcept
{
    const auto c = static_cast<size_t>(channel);
    auto phi = phase[c];

    if (lfoSkew != 0.5f)
    {
        const auto s = static_cast<double>(lfoSkew);
        phi = phi < twoPi * s ? phi / (2.0 * s) : twoPi - (twoPi - phi) / (2.0 * (1.0 - s));
    }

    double value = 0.0;
    switch (lfoShape)
    {
    case negativeCosine:
        value = -std::cos(phi);
        break;
    case triangle:
        value = phi < pi ? 2.0 * phi / pi - 1.0 : 3.0 - 2.0 * phi / pi;
        break;
    case saw:
        value = phi / pi - 1.0;
        break;
    case square:
        value = phi < pi ? 1.0 : -1.0;
        break;
    default:
        break;
    }

    phase[c] = wrapPhase(phase[c] + lfoIncrement);
    return static_cast<float>(value) * amplitude[c].next();
}

double BbdChorus::clockFor(float modulation, double dMin, double dTop) noexcept
{
    const auto m = static_cast<double>(modulation);
    const auto n = static_cast<double>(stages);

    // The sweep's end clocks and their logarithms change only with the mode, the depth
    // and the stage count, so they are kept between samples (the same values, computed
    // the same way, only less often).
    auto& ends = sweepEnds;
    if (dMin != ends.dMin || dTop != ends.dTop || stages != ends.stages)
    {
        ends.dMin = dMin;
        ends.dTop = dTop;
        ends.stages = stages;
        ends.cSlow = n / (2.0 * dTop);
        ends.cFast = n / (2.0 * dMin);
        ends.logFast = std::log10(ends.cFast);
        ends.logSlow = std::log10(ends.cSlow);
    }
    const auto cSlow = ends.cSlow;
    const auto cFast = ends.cFast;
    const auto logFast = ends.logFast;
    const auto cLog = std::pow(10.0, logFast + (ends.logSlow - logFast) * m);
    const auto p = static_cast<double>(sweepLaw);

    if (p <= 0.5)
    {
        const auto cLin = n / (2.0 * (dMin + (dTop - dMin) * m));
        return cLin + (cLog - cLin) * 2.0 * p;
    }

    const auto cLinClock = cFast + (cSlow - cFast) * m;
    return cLog + (cLinClock - cLog) * 2.0 * (p - 0.5);
}

float BbdChorus::processSample(int channel, float x) noexcept
{
    if (changed.exchange(false))
        updateLfo();

    const auto& settings = settingsFor(mode.load(std::memory_order_relaxed));
    const auto dMin = settings.minDelaySeconds;
    const auto dMax = settings.maxDelaySeconds;
    const auto dTop = dMin + (dMax - dMin) / 2.0 * static_cast<double>(depth) * 4.0;

    const auto u = inputLowPass.processSample(channel, inputHighPass.processSample(channel, x));
    const auto m = nextLfoValue(channel) * 0.5f + 0.5f;

    line.setClock(clockFor(m, dMin, dTop));
    line.process(channel);
    auto y = line.read(channel);

    y = outputLowPass2.processSample(channel, outputLowPass1.processSample(channel, y));
    y *= static_cast<float>(outputGain);

    line.push(channel, u);
    return y;
}
