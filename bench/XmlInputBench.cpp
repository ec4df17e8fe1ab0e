// Time of each reader of XML from outside on the shapes that cost the framework's parser
// the most, each as large as the reader takes: every input must be taken or refused in
// well under 100 ms. Readers: a host's state block, a preset file, pasted preset text, the
// maker-wide and product settings files, the standalone program's settings file and the
// notifications server's reply. Beside the shapes, each reader is timed on a large real
// document of its kind, the reference for the others. The label says whether the reader
// took the document (taken: 1 in the counters) or refused it.
#include "BenchEnvironment.h"
#include "tests/support/HostileXml.h"
#include "tests/support/StandaloneXmlReader.h"

#include <benchmark/benchmark.h>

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
                                          ravo::stateBinaryHeaderBytes,
                                      static_cast<int>(block.getSize()) - ravo::stateBinaryHeaderBytes - 1);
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
    return file.loadFileAsString();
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
    const auto perElement = ravo::maximumXmlAttributesPerElement;
    std::string document = "<R" + attributes(0, perElement) + ">";
    for (int element = 1; (element + 1) * perElement <= ravo::maximumXmlAttributes; ++element)
        document += "<e" + attributes(element * perElement, perElement) + "/>";
    document += "</R>";

    bool taken = false;
    for (auto _ : state)
        taken = ravo::parseXmlBytesSafely(document.data(), document.size()) != nullptr;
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
} // namespace

BENCHMARK(readXml)->ArgNames({"reader", "shape"})->Apply(readXmlArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(readXmlAttributesAtTheLimits)->Unit(benchmark::kMillisecond);
