// Time to rebuild the preset box's menu, which runs on the message thread: for a large
// library of the user's own (5,000 presets in 100 folders, made here), and for a presets
// folder holding a link to a huge folder of the system's (/usr, or the whole disk), where
// the rebuild's limits must keep it short. The counters say how much was read and listed,
// and whether the list was cut short.
#include "gui/ComboboxSubmenu.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int libraryFolders = 100;
constexpr int presetsPerFolder = 50;

void rebuildMenu(benchmark::State& state, const juce::File& presets)
{
    vortel::ComboboxSubmenu box([presets] { return presets; });
    for (auto _ : state)
        box.rebuildPresetMenu(false);

    state.counters["entries"] = box.getScannedEntries();
    state.counters["presets"] = box.getNextItemId() - 1;
    state.counters["cutShort"] = box.wasScanCutShort() ? 1 : 0;
}

void presetMenuWithLinkTo(benchmark::State& state, const char* target)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto presets = juce::File::createTempFile("ravo-bench-presets");
    if (presets.createDirectory() &&
        juce::File(target).createSymbolicLink(presets.getChildFile("Linked"), true))
        rebuildMenu(state, presets);
    else
        state.SkipWithError("cannot make the presets folder");
    presets.deleteRecursively(false);
}

void presetMenuOfALargeLibrary(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto presets = juce::File::createTempFile("ravo-bench-presets");
    bool made = true;
    for (int folder = 0; folder < libraryFolders; ++folder)
        for (int preset = 0; preset < presetsPerFolder; ++preset)
            made = made && presets.getChildFile("Bank " + juce::String(folder))
                               .getChildFile("Sound " + juce::String(preset) + ".qnp")
                               .create()
                               .wasOk();
    if (made)
        rebuildMenu(state, presets);
    else
        state.SkipWithError("cannot make the presets folder");
    presets.deleteRecursively(false);
}
} // namespace

BENCHMARK(presetMenuOfALargeLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(presetMenuWithLinkTo, usr, "/usr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(presetMenuWithLinkTo, root, "/")->Unit(benchmark::kMillisecond);
