#pragma once

// The tests' one way into the processor's private parts: the sound objects they measure,
// the flags between the threads and the values prepareToPlay kept. The processor names
// this struct as a friend, so its public interface stays what the editor needs.
#include "core/RavoProcessor.h"

#include <atomic>

struct RavoProcessorTestAccess
{
    using P = RavoProcessor;

    static RavoParameters& parameters(P& p) noexcept { return p.parameters; }
    static SynthEngineAdapter& engineAdapter(P& p) noexcept { return p.engine; }
    static ravo::SynthEngine& engine(P& p) noexcept { return p.engine.engine; }
    static BbdChorus& chorus(P& p) noexcept { return p.chorus; }
    static LinearSmoother& chorusWet(P& p) noexcept { return p.chorusWet; }
    static PinkNoise& hissNoise(P& p) noexcept { return p.hissNoise; }
    static PinkNoise& chorusNoise(P& p) noexcept { return p.chorusNoise; }
    static Drive& drive(P& p) noexcept { return p.drive; }
    static Echo& echo(P& p) noexcept { return p.echo; }
    static SpringReverb& spring(P& p) noexcept { return p.spring; }
    static Phaser& phaser(P& p) noexcept { return p.phaser; }
    static std::array<int, ModuleOrder::numSlots>& activeModuleOrder(P& p) noexcept
    {
        return p.activeModuleOrder;
    }
    static MidiLearnTable& midiLearnTable(P& p) noexcept { return p.midiLearnControllers; }
    static std::atomic<int>& midiLearnParameterIndex(P& p) noexcept { return p.midiLearnParameterIndex; }

    static double preparedSampleRate(const P& p) noexcept { return p.preparedSampleRate; }
    static int preparedBlockSize(const P& p) noexcept { return p.preparedBlockSize; }
    static std::atomic<bool>& parametersChanged(P& p) noexcept { return p.parametersChanged; }
    static std::atomic<bool>& allNotesOffRequest(P& p) noexcept { return p.allNotesOffRequest; }

    static void onParameterChanged(P& p, int hostIndex, float value)
    {
        p.onParameterChanged(hostIndex, value);
    }
    static void applyPendingEngineChanges(P& p) noexcept { p.applyPendingEngineChanges(); }
    static void pushParametersToEngine(P& p) { p.pushParametersToEngine(); }
    static void loadGlobalSettings(P& p) { p.loadGlobalSettings(); }
};
