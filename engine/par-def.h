#pragma once

// The voice engine's 66 parameters, addressed by index: name, range, stepped flag and
// default of each. SynthEngine::setParameter clamps to these ranges.

namespace ravo
{
struct ParameterDef
{
    const char* name;
    const char* shortName;
    float min;
    float max;
    float stepped; // 1 for switch and choice parameters, 0 for continuous ones
    float defaultValue;
    int layout[4] = {0, 0, 0, 0}; // placement in a test harness; the engine never reads it
    float spare = 0.0f;           // unused
};

constexpr int numEngineParameters = 66;

extern const ParameterDef parameterDefs[numEngineParameters];

// Engine parameter indices, in table order.
namespace EngineParam
{
enum Index : int
{
    transpose = 0,
    hold,
    arpOn,
    arpMode,
    arpRange,
    arpRate,
    lfoRate,
    lfoDelay,
    lfoMode,
    dcoLfo,
    dcoPwm,
    dcoMod,
    dcoPulse,
    dcoSaw,
    dcoSub,
    dcoSubVol,
    dcoNoise,
    hpf,
    vcfFreq,
    vcfRes,
    vcfMode,
    vcfEnv,
    vcfLfo,
    vcfKybd,
    vcaMode,
    vcaLevel,
    envA,
    envD,
    envS,
    envR,
    chorusOff,
    chorus1,
    chorus2,
    bendDco,
    bendVcf,
    volume,
    octave,
    lfoSync,
    lfoStep,
    lfoShape,
    lfoTrig,
    subDiv,
    mode,
    unison,
    fatness,
    vel2Vol,
    vel2Cut,
    vcfEnvSel,
    age,
    env2A,
    env2D,
    env2S,
    env2R,
    glideMode,
    glideRate,
    arpReset,
    arpVelMode,
    arpOrder,
    arpSync,
    arpStep,
    arpBpm,
    trigOff,
    poly,
    modDco,
    modVcf,
    tune
};
static_assert(tune == numEngineParameters - 1, "index list out of step with the table");
} // namespace EngineParam
} // namespace ravo
