// Time of each reader of XML from outside on the shapes that cost the framework's parser
// the most, each as large as the reader takes: every input must be taken or refused in
// well under 100 ms. Readers: a host's state block, a preset file, pasted preset text, the
// maker-wide and product settings files, the standalone program's settings file and the
// notifications server's reply. Beside the shapes, each reader is timed on a large real
// document of its kind, the reference for the others. The label says whether the reader
// took the document (taken: 1 in the counters) or refused it. Beside them, sixty documents
// read one after another, each bringing as many new names as the reader takes.
#include "BenchEnvironment.h"
#include "boundary/CheckedFileReader.h"
#include "tests/support/HostileXml.h"
#include "tests/support/StandaloneXmlReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

#include <string>
#include <vector>

namespace
{
using ravo::test::XmlRead;
using ravo::test::XmlReader;

RavoProcessor& processor()
{
    static auto* instance = []
    {
        ravo::bench::initialiseFramework();
        return new RavoProcessor();
    }();
    return *instance;
}

juce::File scratchFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("ravo-xml-bench");
}

std::vector<XmlReader> readers()
{
    auto all = ravo::test::pluginXmlReaders(processor(), scratchFolder());
    all.push_back(ravo::test::standaloneXmlReader(scratchFolder()));
    return all;
}

// A large document of the reader's kind as the program writes it (the server, for the
// notifications reply), with the reader's marker.
juce::String realDocument(const juce::String& reader)
{
    if (reader == "host state")
    {
        processor().getRavoParameters().volume->setValueNotifyingHost(0.25f);
        const auto block = ravo::test::largestState(processor());
        return juce::String::fromUTF8(static_cast<const char*>(block.getData()) +
                                          vortel::stateBinaryHeaderBytes,
                                      static_cast<int>(block.getSize()) - vortel::stateBinaryHeaderBytes - 1);
    }
    if (reader == "preset file" || reader == "pasted preset")
    {
        processor().getRavoParameters().volume->setValueNotifyingHost(0.25f);
        return ravo::state::createPresetText(processor());
    }
    if (reader == "maker-wide settings file")
        return "<QUENLOR_GLOBAL_SETTINGS QN-AccelerateGUI=\"0\" QN-LHMouse=\"1\" QN-pn1=\"1\"/>";
    if (reader == "product settings file")
        return "<RAVO_GLOBAL_SETTINGS BackgroundNoise=\"1\" Brightness=\"0.0\" Contrast=\"0.0\" "
               "GainBoost=\"0\" "
               "MIDIchannel=\"-1\" SoftClip=\"0\" WindowSize=\"1.5\"/>";
    if (reader == "notification reply")
    {
        juce::String reply("<QN_NEWS latest=\"9.9.9\" id=\"update-");
        reply << juce::String::repeatedString("0123456789abcdef", 3000) << "\">";
        for (int i = 0; i < 100; ++i)
            reply << "<ITEM title=\"Release notes " << i << "\">Fixes and new sounds</ITEM>";
        return reply + "</QN_NEWS>";
    }

    const auto file = scratchFolder().getChildFile("real.settings");
    ravo::test::writeLargestStandaloneSettings(processor(), file);
    juce::MemoryBlock bytes;
    if (vortel::CheckedFileReader::read(file, vortel::maximumXmlBytes, bytes).failed())
        return {};
    return bytes.toString();
}

// Args: the reader and the shape; the shape after the last is the reader's real document.
void readXml(benchmark::State& state)
{
    const auto all = readers();
    const auto& reader = all[static_cast<size_t>(state.range(0))];
    const auto shapes = ravo::test::hostileXmlShapes(reader.rootTag, reader.marker, reader.sizeCap);
    const auto index = static_cast<size_t>(state.range(1));
    const bool real = index == shapes.size();
    const auto document = real ? realDocument(reader.name) : shapes[index].text;
    const auto read = reader.prepare(document);

    bool taken = false;
    for (auto _ : state)
        taken = read();

    state.counters["taken"] = taken ? 1.0 : 0.0;
    state.counters["kB"] = static_cast<double>(document.getNumBytesAsUTF8()) / 1024.0;
    state.SetLabel(std::string(reader.name) + ": " + (real ? "real document" : shapes[index].name));
}

// The most attributes the reader takes, in the fewest elements: the framework's setter,
// through which the reader adds each, walks the element's list to its end first.
void readXmlAttributesAtTheLimits(benchmark::State& state)
{
    const auto attributes = [](int from, int count)
    {
        std::string text;
        for (int i = from; i < from + count; ++i)
            text += " a" + std::to_string(i) + "=\"v\"";
        return text;
    };
    const auto perElement = vortel::maximumXmlAttributesPerElement;
    std::string document = "<R" + attributes(0, perElement) + ">";
    for (int element = 1; (element + 1) * perElement <= vortel::maximumXmlAttributes; ++element)
        document += "<e" + attributes(element * perElement, perElement) + "/>";
    document += "</R>";

    bool taken = false;
    for (auto _ : state)
        taken = vortel::parseXmlBytesSafely(document.data(), document.size()) != nullptr;
    state.counters["taken"] = taken ? 1.0 : 0.0;
    state.counters["kB"] = static_cast<double>(document.size()) / 1024.0;
}

void readXmlArguments(benchmark::internal::Benchmark* benchmark)
{
    // Seven readers; each shape, then the real document.
    const auto shapeCount = static_cast<int>(ravo::test::hostileXmlShapes("R", "", 1024).size());
    for (int reader = 0; reader < 7; ++reader)
        for (int shape = 0; shape <= shapeCount; ++shape)
            benchmark->Args({reader, shape});
}

// Milliseconds of processor time the calling thread has used.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Each field of the reader's real document (every attribute of every element) in turn
// given a value that fills the document to the reader's cap, the rest as it was, read
// through the reader's entry point: the apply step after the reader must take time in
// line with the field's length, as the reader does. Args: the reader, and the value's
// character: "|" (the lock list's separator) or "9" (a number's digit). Counters: the
// slowest field's time, named in the label, the most processor time a field took (the
// reading thread's, which a busy machine does not stretch), and how many fields were taken.
void readXmlField(benchmark::State& state)
{
    const auto all = readers();
    const auto& reader = all[static_cast<size_t>(state.range(0))];
    const char filler = state.range(1) == 0 ? '|' : '9';
    const auto real = vortel::parseXmlSafely(realDocument(reader.name));
    if (real == nullptr)
    {
        state.SkipWithError("the real document is not read");
        return;
    }
    const juce::String placeholder("FIELDVALUE");

    // Each field as the elements holding it and its name: the document is written again
    // with the placeholder there, then the placeholder replaced by the long value.
    std::vector<std::pair<std::vector<int>, juce::String>> fields;
    const std::function<void(const juce::XmlElement&, std::vector<int>)> collect =
        [&](const juce::XmlElement& element, std::vector<int> path)
    {
        for (int a = 0; a < element.getNumAttributes(); ++a)
            fields.emplace_back(path, element.getAttributeName(a));
        for (int c = 0; c < element.getNumChildElements(); ++c)
        {
            auto childPath = path;
            childPath.push_back(c);
            collect(*element.getChildElement(c), childPath);
        }
    };
    collect(*real, {});

    double slowest = 0.0, slowestCpu = 0.0;
    int taken = 0;
    juce::String slowestName;
    for (auto _ : state)
    {
        double total = 0.0;
        for (const auto& [path, name] : fields)
        {
            juce::XmlElement copy(*real);
            auto* holder = &copy;
            for (const auto index : path)
                holder = holder->getChildElement(index);
            holder->setAttribute(name, placeholder);
            const auto written =
                copy.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
            const auto at = written.find(placeholder.toStdString());
            // Room for what the framework's writer adds to every attribute.
            const auto used = written.size() + reader.sizeCap / 64;
            const auto length = reader.sizeCap > used ? reader.sizeCap - used : 0;
            auto text = written.substr(0, at) + std::string(length, filler) +
                        written.substr(at + static_cast<size_t>(placeholder.length()));
            const auto read =
                reader.prepare(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));

            const auto start = std::chrono::steady_clock::now();
            const auto startCpu = threadCpuMs();
            taken += read() ? 1 : 0;
            const auto cpuMs = threadCpuMs() - startCpu;
            const auto ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            slowestCpu = std::max(slowestCpu, cpuMs);
            if (ms > slowest)
                slowest = ms, slowestName = name;
        }
        state.SetIterationTime(total / 1000.0);
    }
    state.counters["slowestMs"] = slowest;
    state.counters["slowestCpuMs"] = slowestCpu;
    state.counters["fields"] = static_cast<double>(fields.size());
    state.counters["taken"] = static_cast<double>(taken);
    state.SetLabel(std::string(reader.name) + ": \"" + filler + "\" slowest in " + slowestName.toStdString());
}

// Sixty documents, each with as many attributes as the reader takes, all of names that no
// document before brought and that sort before theirs: the framework pools every name for
// the whole process, and each new one costs in proportion to the names held. Each
// iteration reads the next document and lets it go, as a host restoring one state after
// another does. Counters: the slowest document and the last, in milliseconds.
void readXmlNewNames(benchmark::State& state)
{
    constexpr int documents = 60;
    constexpr int perElement = vortel::maximumXmlAttributesPerElement;
    constexpr int elements = vortel::maximumXmlAttributes / perElement;
    static int firstUnused = 0;

    std::vector<std::string> texts;
    for (int d = 0; d < documents; ++d, ++firstUnused)
    {
        // Prefixes fall, so each document's names sort before all earlier ones.
        const auto prefix = "n" + std::to_string(999999 - firstUnused) + "_";
        const auto attributes = [&prefix](int element)
        {
            std::string text;
            for (int a = 0; a < perElement; ++a)
                text += " " + prefix + std::to_string(element) + "_" + std::to_string(a) + "=\"\"";
            return text;
        };
        auto text = "<R" + attributes(0) + ">";
        for (int e = 1; e < elements; ++e)
            text += "<e" + attributes(e) + "/>";
        texts.push_back(text + "</R>");
    }

    double slowest = 0.0, last = 0.0;
    size_t next = 0;
    for (auto _ : state)
    {
        const auto& text = texts[next++ % texts.size()];
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vortel::parseXmlBytesSafely(text.data(), text.size()));
        last = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, last);
    }
    state.counters["slowestMs"] = slowest;
    state.counters["lastMs"] = last;
}
} // namespace

BENCHMARK(readXml)->ArgNames({"reader", "shape"})->Apply(readXmlArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(readXmlAttributesAtTheLimits)->Unit(benchmark::kMillisecond);
BENCHMARK(readXmlField)
    ->ArgNames({"reader", "value"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readXmlNewNames)->Iterations(60)->Unit(benchmark::kMillisecond);
