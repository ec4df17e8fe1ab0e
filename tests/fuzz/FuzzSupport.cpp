#include "tests/fuzz/FuzzSupport.h"

#include "core/GlobalSettings.h"
#include "core/RavoState.h"
#include "core/SafeXml.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace ravo::fuzz
{
namespace
{
std::string& folderPath()
{
    static std::string path;
    return path;
}

void removeDataFolder()
{
    if (!folderPath().empty())
        juce::File(folderPath()).deleteRecursively();
}
} // namespace

void initialise()
{
    if (!folderPath().empty())
        return;

    std::string pattern = "/tmp/ravo-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    folderPath() = pattern;
    setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    setenv("HOME", pattern.c_str(), 1);
    setenv("RAVO_NEWS_SERVER", "off", 1); // the fuzzed processors fetch nothing
    std::atexit(removeDataFolder);

    // The framework stays initialised until the process ends and is never shut down: a
    // shutdown from a static destructor would run after the framework's own statics (made
    // later, by the first processor) are gone.
    juce::initialiseJuce_GUI();
}

juce::File dataFolder()
{
    return juce::File(folderPath());
}

RavoProcessor& processor()
{
    static auto* instance = new RavoProcessor();
    return *instance;
}

void checkXmlReadAgainOnceWritten(const void* data, size_t size, bool isStateBlock)
{
    const auto element = isStateBlock
                             ? xmlFromStateBinary(data, static_cast<int>(juce::jmin(size, size_t{1} << 24)))
                             : parseXmlBytesSafely(data, size);
    if (element == nullptr)
        return;

    const auto same = [&element](std::unique_ptr<juce::XmlElement> again)
    { return again != nullptr && again->isEquivalentTo(element.get(), false); };

    // Each of our formats that writes another text than those before it (presets and
    // settings files are written as the framework's default is); one line is what the
    // host state block below holds.
    std::vector<juce::XmlElement::TextFormat> formats;
    for (const auto& format :
         {juce::XmlElement::TextFormat(), state::presetFormat(), GlobalSettings::fileFormat()})
    {
        const auto isSame = [&format](const juce::XmlElement::TextFormat& other)
        {
            return juce::String(format.newLineChars) == juce::String(other.newLineChars) &&
                   format.lineWrapLength == other.lineWrapLength &&
                   format.addDefaultHeader == other.addDefaultHeader &&
                   format.customHeader == other.customHeader &&
                   format.customEncoding == other.customEncoding && format.dtd == other.dtd;
        };
        if (std::none_of(formats.begin(), formats.end(), isSame))
            formats.push_back(format);
    }
    for (const auto& format : formats)
    {
        juce::MemoryOutputStream out;
        element->writeTo(out, format);
        if (!same(parseXmlBytesSafely(out.getData(), out.getDataSize())))
            __builtin_trap();
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*element, block);
    if (!same(xmlFromStateBinary(block.getData(), static_cast<int>(block.getSize()))))
        __builtin_trap();
}

void checkProcessor(RavoProcessor& p)
{
    for (auto* parameter : p.getRavoParameters().all)
    {
        const auto value = parameter->getValue();
        const auto fallback = parameter->getDefaultValue();
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f || !std::isfinite(fallback))
            __builtin_trap();
    }
    if (p.isSuspended())
        __builtin_trap();
}
} // namespace ravo::fuzz
