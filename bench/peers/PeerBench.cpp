// Ravo beside the synthesizers that Debian ships, hosted the same way in one process:
// the built Ravo VST3 playing its factory "Init" sound, amsynth (VST2) and synthv1 (LV2)
// each with the patch it loads with, and Ravo's VST2 module: amsynth is hosted as VST2,
// and the framework's VST3 hosting adds a cost per parameter and block that its VST2
// hosting does not, which Ravo's many hidden controller parameters make visible at small
// blocks. Every row holds 0, 1, 8, 16 or 32 notes from the first block on, or (in
// peersSilentAfterANote) is silent after one note of half a second and five seconds of
// its tail. It renders, after a second of warm-up, 10 seconds of audio per contender five
// times over, the contenders taking turns every half second so that a busy machine slows
// them alike. Reported per row: seconds of audio per second of process CPU time (the
// median of the five) for each contender, and the median of Ravo's figure divided by
// each peer's in the same repetition.
//
// Another benchmark, loadCost, measures what an instance costs before it plays: each
// contender is loaded five times, taking turns, each time in a fresh process of this
// program (run with --load-probe) so that nothing is loaded or cached beforehand. Per
// contender it reports the medians of: the time to load the module, create one instance
// and prepare it (on the clock, and in processor time, which a busy machine disturbs
// less); the peak memory of the process holding that one instance, no editor;
// the memory a second prepared instance adds; and, for Ravo, the time to open its first
// editor and draw it whole (pictures included) and to open it again later. Ratios are
// taken against amsynth from the same run.
//
// A peer that is not installed is skipped with a message (scripts/setup-bench.sh
// installs them); Ravo itself must load. RAVO_PEER_SECONDS shortens or lengthens the
// measured stretch; RAVO_PEER_AMSYNTH and RAVO_PEER_SYNTHV1 point at other copies;
// RAVO_PEER_BASELINE names the RAVO.vst3 of an earlier build to measure beside it, and
// RAVO_PEER_BASELINE_VST2 the VST2 module of one.
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int repetitions = 5;
constexpr double defaultMeasuredSeconds = 10.0;
constexpr double warmUpSeconds = 1.0;
constexpr double sliceSeconds = 0.5; // the contenders take turns this often
constexpr double noteSeconds = 0.5;  // the note before a silent row
constexpr double tailSeconds = 5.0;  // time for its tail to end
constexpr int firstKey = 36;
constexpr int keySpacing = 2; // whole tones, so 32 keys stay on the keyboard
constexpr juce::uint8 velocity = 100;

double measuredSeconds()
{
    if (const char* text = std::getenv("RAVO_PEER_SECONDS"))
    {
        const double seconds = std::atof(text);
        if (seconds > 0.0)
            return seconds;
    }
    return defaultMeasuredSeconds;
}

juce::String pathFromEnvironment(const char* variable, const char* fallback)
{
    const char* text = std::getenv(variable);
    return text != nullptr && *text != 0 ? juce::String(text) : juce::String(fallback);
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One plug-in to measure: where it comes from, and its description once found.
struct Contender
{
    juce::String name;
    juce::String formatName;
    juce::String fileOrIdentifier;
    juce::String bundleToCheck; // must exist before the format is asked (empty: none)
    std::unique_ptr<juce::PluginDescription> description;
    juce::String problem;
};

// The framework, the formats and the contenders, set up once for the whole run. The
// user folders point at a temporary folder whose presets folder holds the factory
// "Init", which Ravo loads when it is created.
class Host
{
public:
    static Host& get()
    {
        static Host host;
        return host;
    }

    // First, so that it goes last, after every format and plug-in.
    juce::ScopedJuceInitialiser_GUI framework;
    std::vector<Contender> contenders;
    juce::AudioPluginFormatManager formats;

    std::unique_ptr<juce::AudioPluginInstance> create(const Contender& c, double rate, int block,
                                                      juce::String& error)
    {
        return formats.createPluginInstance(*c.description, rate, block, error);
    }

    // Parameter values of the factory "Init", by parameter ID, as the preset file holds
    // them: a number for the continuous and two-state parameters, a label for lists.
    juce::StringPairArray initValues;

private:
    Host()
    {
        isolateUserFolders();
        installInitPreset();
        // synthv1 starts a Qt application even without its editor; give it no display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

        formats.addFormat(new juce::VST3PluginFormat());
        formats.addFormat(new juce::VSTPluginFormat());
        formats.addFormat(new juce::LV2PluginFormat());

        const auto ravo = juce::File(RAVO_VST3_PATH).getFullPathName();
        contenders.push_back({"Ravo", "VST3", ravo, ravo, {}, {}});
        const auto amsynth = pathFromEnvironment("RAVO_PEER_AMSYNTH", "/usr/lib/vst/amsynth_vst.so");
        contenders.push_back({"amsynth", "VST", amsynth, amsynth, {}, {}});
        const auto synthv1 = pathFromEnvironment("RAVO_PEER_SYNTHV1", "/usr/lib/lv2/synthv1.lv2");
        contenders.push_back({"synthv1", "LV2", "http://synthv1.sourceforge.net/lv2", synthv1, {}, {}});
        const auto ravoVst2 = juce::File(RAVO_VST2_PATH).getFullPathName();
        contenders.push_back({"Ravo VST2", "VST", ravoVst2, ravoVst2, {}, {}});

        // An earlier build of Ravo, when named, is measured as one more peer, so a change
        // of speed is read as a ratio from the same run.
        if (const char* baseline = std::getenv("RAVO_PEER_BASELINE"); baseline != nullptr && *baseline != 0)
        {
            const auto path = juce::File(juce::String(baseline)).getFullPathName();
            contenders.push_back({"Ravo before", "VST3", path, path, {}, {}});
        }
        if (const char* baseline = std::getenv("RAVO_PEER_BASELINE_VST2");
            baseline != nullptr && *baseline != 0)
        {
            const auto path = juce::File(juce::String(baseline)).getFullPathName();
            contenders.push_back({"Ravo VST2 before", "VST", path, path, {}, {}});
        }

        for (auto& c : contenders)
            find(c);
    }

    static void isolateUserFolders()
    {
        std::string pattern = "/tmp/ravo-peer-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        setenv("HOME", pattern.c_str(), 1);
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    }

    void installInitPreset()
    {
        const juce::File source(RAVO_INIT_PRESET);
        const auto presets = juce::File(juce::String(std::getenv("XDG_DATA_HOME")))
                                 .getChildFile("Quenlor")
                                 .getChildFile("Presets")
                                 .getChildFile("RAVO");
        presets.createDirectory();
        source.copyFileTo(presets.getChildFile("Init.qnp"));

        if (const auto xml = juce::XmlDocument::parse(source))
            for (int i = 0; i < xml->getNumAttributes(); ++i)
                initValues.set(xml->getAttributeName(i), xml->getAttributeValue(i));
    }

    void find(Contender& c)
    {
        if (!juce::File(c.bundleToCheck).exists())
        {
            c.problem = c.bundleToCheck + " is not installed";
            return;
        }
        for (auto* format : formats.getFormats())
        {
            if (format->getName() != c.formatName)
                continue;
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile(found, c.fileOrIdentifier);
            if (!found.isEmpty())
            {
                c.description = std::make_unique<juce::PluginDescription>(*found[0]);
                return;
            }
        }
        c.problem = c.formatName + " found no plug-in in " + c.fileOrIdentifier;
    }
};

// Whether the hosted Ravo plays the factory "Init": every parameter that the preset
// names must hold the preset's value.
juce::String differenceFromInit(juce::AudioPluginInstance& plugin, const juce::StringPairArray& init)
{
    if (init.size() == 0)
        return "the factory Init preset could not be read";
    int compared = 0;
    juce::StringArray seen;
    for (auto* parameter : plugin.getParameters())
    {
        // The VST3 wrapper adds a host bypass named like Ravo's own power switch after it.
        const auto id = parameter->getName(100);
        if (!init.containsKey(id) || seen.contains(id))
            continue;
        seen.add(id);
        const auto expected = init[id];
        ++compared;
        // A list stores its label, which may look like a number ("16" voices).
        const bool numeric = expected.containsOnly("0123456789.-eE");
        const bool sameText = parameter->getCurrentValueAsText() == expected;
        if (!sameText && !(numeric && std::abs(parameter->getValue() - expected.getFloatValue()) <= 1e-4f))
            return id + " is " + parameter->getCurrentValueAsText() + ", Init has " + expected;
    }
    return compared > 0 ? juce::String() : juce::String("no parameter of Init found");
}

// One contender prepared for a row: its instance, a buffer for all its channels and the
// MIDI of the held notes, sent with the first block.
struct Player
{
    const Contender* contender = nullptr;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer notes, empty;
    bool notesSent = false;
    std::vector<double> xRealtime;

    void render(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            auto& midi = notesSent ? empty : notes;
            plugin->processBlock(buffer, midi);
            midi.clear();
            notesSent = true;
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The rows: held notes from the first block on, or silence after one note and its tail.
void sideBySide(benchmark::State& state, int noteCount, bool afterANote, double rate, int block)
{
    auto& host = Host::get();
    const double seconds = measuredSeconds();
    const int measuredBlocks = static_cast<int>(seconds * rate / block + 0.5);
    const int warmUpBlocks = static_cast<int>(warmUpSeconds * rate / block + 0.5);

    std::vector<Player> players;
    juce::String skipped;
    for (const auto& c : host.contenders)
    {
        if (c.description == nullptr)
        {
            if (c.name == "Ravo")
            {
                state.SkipWithError(("Ravo did not load: " + c.problem).toRawUTF8());
                return;
            }
            skipped << (skipped.isEmpty() ? "" : "; ") << "skipped " << c.name << ": " << c.problem;
            continue;
        }

        Player p;
        p.contender = &c;
        juce::String error;
        p.plugin = host.create(c, rate, block, error);
        if (p.plugin == nullptr)
        {
            if (c.name == "Ravo")
            {
                state.SkipWithError(("Ravo did not load: " + error).toRawUTF8());
                return;
            }
            skipped << (skipped.isEmpty() ? "" : "; ") << "skipped " << c.name << ": " << error;
            continue;
        }
        if (c.name.startsWith("Ravo"))
        {
            const auto difference = differenceFromInit(*p.plugin, host.initValues);
            if (difference.isNotEmpty())
            {
                state.SkipWithError((c.name + " is not playing Init: " + difference).toRawUTF8());
                return;
            }
        }

        p.plugin->enableAllBuses();
        p.plugin->setNonRealtime(false);
        p.plugin->prepareToPlay(rate, block);
        const int channels =
            std::max({p.plugin->getTotalNumInputChannels(), p.plugin->getTotalNumOutputChannels(), 2});
        p.buffer.setSize(channels, block);
        for (int i = 0; i < noteCount; ++i)
            p.notes.addEvent(juce::MidiMessage::noteOn(1, firstKey + i * keySpacing, velocity), 0);
        players.push_back(std::move(p));
    }
    if (skipped.isNotEmpty())
    {
        static juce::StringArray told;
        if (!told.contains(skipped))
        {
            told.add(skipped);
            std::cerr << skipped << std::endl;
        }
        state.SetLabel(skipped.toStdString());
    }

    // Each repetition renders its stretch in slices, the contenders taking turns slice by
    // slice, so that a change in the machine's load falls on all of them alike.
    const int slices = std::max(1, static_cast<int>(seconds / sliceSeconds + 0.5));
    const int sliceBlocks = std::max(1, measuredBlocks / slices);
    const double sliceAudioSeconds = sliceBlocks * static_cast<double>(block) / rate;
    const auto blocksIn = [&](double stretch) { return static_cast<int>(stretch * rate / block + 0.5); };
    for (auto _ : state)
    {
        if (afterANote)
            for (auto& p : players)
            {
                p.notes.addEvent(juce::MidiMessage::noteOn(1, firstKey + 24, velocity), 0);
                p.render(blocksIn(noteSeconds));
                p.notes.addEvent(juce::MidiMessage::noteOff(1, firstKey + 24), 0);
                p.notesSent = false;
                p.render(blocksIn(tailSeconds));
            }
        for (auto& p : players)
            p.render(warmUpBlocks);
        for (int r = 0; r < repetitions; ++r)
        {
            std::vector<double> used(players.size(), 0.0);
            for (int slice = 0; slice < slices; ++slice)
                for (size_t i = 0; i < players.size(); ++i)
                {
                    const double start = processCpuSeconds();
                    players[i].render(sliceBlocks);
                    used[i] += processCpuSeconds() - start;
                }
            for (size_t i = 0; i < players.size(); ++i)
                players[i].xRealtime.push_back(used[i] > 0.0 ? slices * sliceAudioSeconds / used[i] : 0.0);
        }
    }

    // Per contender the median of its repetitions; per peer the median of Ravo's ratio to
    // it in each repetition.
    const auto& ravo = players.front().xRealtime;
    for (auto& p : players)
    {
        state.counters[p.contender->name.toStdString()] = median(p.xRealtime);
        if (&p != &players.front())
        {
            std::vector<double> ratios;
            for (size_t r = 0; r < p.xRealtime.size(); ++r)
                ratios.push_back(p.xRealtime[r] > 0.0 ? ravo[r] / p.xRealtime[r] : 0.0);
            state.counters["Ravo/" + p.contender->name.toStdString()] = median(ratios);
        }
        p.plugin->releaseResources();
    }
}

// Args: held notes, host rate in Hz, block size.
void peersSideBySide(benchmark::State& state)
{
    sideBySide(state, static_cast<int>(state.range(0)), false, static_cast<double>(state.range(1)),
               static_cast<int>(state.range(2)));
}

// An instance waiting on a track between phrases. Args: host rate in Hz, block size.
void peersSilentAfterANote(benchmark::State& state)
{
    sideBySide(state, 0, true, static_cast<double>(state.range(0)), static_cast<int>(state.range(1)));
}
} // namespace

BENCHMARK(peersSideBySide)
    ->ArgNames({"notes", "rate", "block"})
    ->ArgsProduct({{0, 1, 8, 16, 32}, {44100, 48000, 96000}, {64, 256}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(peersSilentAfterANote)
    ->ArgNames({"rate", "block"})
    ->ArgsProduct({{44100, 48000, 96000}, {64, 256}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

namespace
{
constexpr int loadRounds = 5;
constexpr double loadRate = 48000.0;
constexpr int loadBlock = 256;
constexpr int laterEditorOpens = 3;

// A field of /proc/self/status in kilobytes (VmHWM: the peak resident size so far,
// VmRSS: the resident size now).
double statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const auto prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atof(line.c_str() + prefix.size());
    return 0.0;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Opens the instance's editor and draws it whole into a picture, as a window's first
// paint would; returns the milliseconds taken, or -1 when there is no editor.
double openEditorAndDraw(juce::AudioPluginInstance& plugin)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return -1.0;
    editor->setVisible(true);
    const auto picture = editor->createComponentSnapshot(editor->getLocalBounds());
    benchmark::DoNotOptimize(picture.getPixelAt(0, 0));
    const double elapsed = millisecondsSince(start);
    editor.reset();
    return elapsed;
}

// The child: loads one contender from its description and prints what it cost, as
// "name=value" pairs on one line.
int loadProbe(const juce::String& descriptionFile, bool openEditor)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::AudioPluginFormatManager formats;
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::VSTPluginFormat());
    formats.addFormat(new juce::LV2PluginFormat());

    juce::PluginDescription description;
    const auto xml = juce::XmlDocument::parse(juce::File(descriptionFile));
    if (xml == nullptr || !description.loadFromXml(*xml))
        return 2;

    juce::String error;
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = processCpuSeconds();
    auto first = formats.createPluginInstance(description, loadRate, loadBlock, error);
    if (first == nullptr)
        return 3;
    first->enableAllBuses();
    first->prepareToPlay(loadRate, loadBlock);
    const double loadMs = millisecondsSince(start);
    const double loadCpuMs = 1000.0 * (processCpuSeconds() - startCpu);
    const double peakKb = statusKilobytes("VmHWM");

    const double before = statusKilobytes("VmRSS");
    auto second = formats.createPluginInstance(description, loadRate, loadBlock, error);
    if (second != nullptr)
    {
        second->enableAllBuses();
        second->prepareToPlay(loadRate, loadBlock);
    }
    const double secondKb = statusKilobytes("VmRSS") - before;
    second.reset();

    std::cout << "load_ms=" << loadMs << " load_cpu_ms=" << loadCpuMs << " peak_mb=" << peakKb / 1024.0
              << " second_mb=" << secondKb / 1024.0;
    if (openEditor)
    {
        const double firstMs = openEditorAndDraw(*first);
        std::vector<double> later;
        for (int i = 0; i < laterEditorOpens; ++i)
            later.push_back(openEditorAndDraw(*first));
        std::cout << " editor_first_ms=" << firstMs << " editor_later_ms=" << median(later);
    }
    std::cout << std::endl;
    first.reset();
    return 0;
}

// Runs this program as a probe of one contender and reads its figures.
std::map<std::string, double> runProbe(const juce::String& descriptionFile, bool openEditor)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    std::map<std::string, double> figures;
    if (!child.start(juce::StringArray{self, "--load-probe", descriptionFile, openEditor ? "1" : "0"},
                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return figures;
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    if (child.getExitCode() != 0 || !output.contains(openEditor ? "editor_later_ms=" : "second_mb="))
        std::cerr << "a probe failed (exit " << child.getExitCode() << "):\n" << output << std::endl;
    const auto lines = juce::StringArray::fromLines(output);
    for (const auto& line : lines)
    {
        if (!line.startsWith("load_ms="))
            continue; // anything a plug-in printed
        for (const auto& pair : juce::StringArray::fromTokens(line, " ", ""))
            figures[pair.upToFirstOccurrenceOf("=", false, false).toStdString()] =
                pair.fromFirstOccurrenceOf("=", false, false).getDoubleValue();
    }
    return figures;
}

void loadCost(benchmark::State& state)
{
    auto& host = Host::get();
    const auto folder = juce::File::createTempFile("ravo-load-cost");
    folder.createDirectory();

    struct Probed
    {
        const Contender* contender;
        juce::String descriptionFile;
        bool editor;
        std::map<std::string, std::vector<double>> figures;
    };
    std::vector<Probed> probed;
    for (const auto& c : host.contenders)
    {
        if (c.description == nullptr || c.name == "synthv1")
            continue; // a Qt toolkit of its own: not the kind of load measured here
        const auto file = folder.getChildFile(c.name.replace(" ", "_") + ".xml");
        c.description->createXml()->writeTo(file);
        probed.push_back({&c, file.getFullPathName(), c.name.startsWith("Ravo"), {}});
    }

    for (auto _ : state)
        for (int round = 0; round < loadRounds; ++round)
            for (auto& p : probed)
                for (const auto& [name, value] : runProbe(p.descriptionFile, p.editor))
                    p.figures[name].push_back(value);

    std::map<std::string, std::map<std::string, double>> medians;
    for (auto& p : probed)
        for (auto& [name, values] : p.figures)
        {
            const auto m = median(values);
            medians[p.contender->name.toStdString()][name] = m;
            state.counters[p.contender->name.toStdString() + " " + name] = m;
        }

    // Ravo's figures (and an earlier build's) as ratios to amsynth's.
    const auto peer = medians.find("amsynth");
    std::cerr << "\nload cost, medians of " << loadRounds << " fresh processes (rate " << loadRate
              << ", block " << loadBlock << ")\n";
    for (const auto& [name, figures] : medians)
    {
        std::cerr << "  " << name << ":";
        for (const auto& [figure, value] : figures)
        {
            std::cerr << " " << figure << " " << value;
            if (peer != medians.end() && name != "amsynth" && peer->second.count(figure) > 0 &&
                peer->second.at(figure) > 0.0)
            {
                const auto ratio = value / peer->second.at(figure);
                std::cerr << " (" << ratio << "x amsynth)";
                state.counters[name + " " + figure + " /amsynth"] = ratio;
            }
        }
        std::cerr << "\n";
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK(loadCost)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--load-probe") == 0)
        return loadProbe(juce::String(argv[2]), std::strcmp(argv[3], "1") == 0);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
