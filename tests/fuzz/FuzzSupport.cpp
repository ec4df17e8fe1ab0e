#include "tests/fuzz/FuzzSupport.h"

#include "boundary/SafeXml.h"
#include "core/GlobalSettings.h"
#include "core/RavoState.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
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

bool startsWith(const char* p, const char* end, std::string_view marker)
{
    return static_cast<size_t>(end - p) >= marker.size() && std::memcmp(p, marker.data(), marker.size()) == 0;
}

// Copies the bytes up to and past the marker.
void copyPast(const char*& p, const char* end, std::string_view marker, std::string& out)
{
    const auto* stop = std::search(p, end, marker.begin(), marker.end());
    stop = stop == end ? end : stop + marker.size();
    out.append(p, stop);
    p = stop;
}

// A numeric reference after its "&#", spelt without leading zeros: the framework reads at
// most 12 decimal or 8 hexadecimal digits.
void copyReference(const char*& p, const char* end, std::string& out)
{
    out += "&#";
    p += 2;
    if (p != end && (*p == 'x' || *p == 'X'))
        out += *p++;
    while (p + 1 < end && *p == '0' && p[1] != ';')
        ++p;
}

// A document our reader took, spelt so that the framework's parser reads it as ours did
// where the difference lies only in the spelling (the list above boundary/SafeXml.cpp's
// Reader): without a byte-order mark, each character data section written as text (its
// line ends LF, its markup escaped), each line end in text LF, each numeric reference
// without leading zeros. Comments, instructions and values are copied as they are.
std::string spelledForTheFramework(const char* p, const char* end)
{
    if (startsWith(p, end, "\xef\xbb\xbf"))
        p += 3;
    std::string out;
    out.reserve(static_cast<size_t>(end - p));
    while (p != end)
    {
        if (startsWith(p, end, "<!--"))
            copyPast(p, end, "-->", out);
        else if (startsWith(p, end, "<?"))
            copyPast(p, end, "?>", out);
        else if (startsWith(p, end, "<![CDATA["))
        {
            p += 9;
            for (; p != end && !startsWith(p, end, "]]>"); ++p)
            {
                if (*p == '&')
                    out += "&amp;";
                else if (*p == '<')
                    out += "&lt;";
                else if (*p == '\r')
                    out += (p + 1 != end && p[1] == '\n') ? "" : "\n";
                else
                    out += *p;
            }
            p = p == end ? end : p + 3;
        }
        else if (*p == '<')
        {
            // A tag: a value may hold ">" and references, never "<".
            char quote = 0;
            for (; p != end; ++p)
            {
                if (quote != 0 && startsWith(p, end, "&#"))
                {
                    copyReference(p, end, out);
                    --p;
                    continue;
                }
                out += *p;
                if (quote == 0 && (*p == '"' || *p == '\''))
                    quote = *p;
                else if (*p == quote)
                    quote = 0;
                else if (quote == 0 && *p == '>')
                {
                    ++p;
                    break;
                }
            }
        }
        else if (startsWith(p, end, "&#"))
            copyReference(p, end, out);
        else if (*p == '\r')
        {
            out += '\n';
            p += (p + 1 != end && p[1] == '\n') ? 2 : 1;
        }
        else
            out += *p++;
    }
    return out;
}

// The framework's test of a name's character: its own table below 160, the C library's
// letters and digits above.
bool frameworkTakesInAName(juce::juce_wchar c)
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

bool frameworkTakesEveryName(const juce::XmlElement& element)
{
    const auto takes = [](const juce::String& name)
    {
        for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
            if (!frameworkTakesInAName(*p))
                return false;
        return true;
    };
    if (element.isTextElement())
        return true;
    if (!takes(element.getTagName()))
        return false;
    for (const auto& attribute : vortel::attributesOf(element))
        if (!takes(attribute.first))
            return false;
    for (const auto* child : element.getChildIterator())
        if (!frameworkTakesEveryName(*child))
            return false;
    return true;
}

// Text the framework drops as blank, by its test of a blank, which follows the C library's
// locale.
bool frameworkDropsAsBlank(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (!juce::CharacterFunctions::isWhitespace(*p))
            return false;
    return true;
}

// Whether the framework's element is ours but for text ours keeps that it drops as blank.
bool sameButForBlankText(const juce::XmlElement& ours, const juce::XmlElement& theirs)
{
    if (ours.isTextElement() || theirs.isTextElement())
        return ours.isTextElement() && theirs.isTextElement() && ours.getText() == theirs.getText();
    if (ours.getTagName() != theirs.getTagName() ||
        vortel::attributesOf(ours) != vortel::attributesOf(theirs))
        return false;

    const auto* their = theirs.getFirstChildElement();
    for (const auto* child = ours.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (their != nullptr && sameButForBlankText(*child, *their))
            their = their->getNextElement();
        else if (!child->isTextElement() || !frameworkDropsAsBlank(child->getText()))
            return false;
    }
    return their == nullptr;
}

// Stops the run when the framework's parser reads the text our reader took as another
// element than ours, but for the differences listed above boundary/SafeXml.cpp's Reader.
// Every document our reader takes is one the framework's parser reads safely: no document
// type, at most 32 levels, no instruction inside the element.
void checkReadAsTheFrameworkReadsIt(const char* text, size_t size, const juce::XmlElement& ours)
{
    const auto spelled = spelledForTheFramework(text, text + size);
    const auto theirs =
        juce::parseXML(juce::String::fromUTF8(spelled.data(), static_cast<int>(spelled.size())));
    if (theirs == nullptr ? frameworkTakesEveryName(ours) : !sameButForBlankText(ours, *theirs))
        __builtin_trap();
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

void checkXmlReader(const void* data, size_t size, bool isStateBlock)
{
    const auto element =
        isStateBlock ? vortel::xmlFromStateBinary(data, static_cast<int>(juce::jmin(size, size_t{1} << 24)))
                     : vortel::parseXmlBytesSafely(data, size);
    if (element == nullptr)
        return;

    const auto* text = static_cast<const char*>(data);
    if (isStateBlock)
        checkReadAsTheFrameworkReadsIt(text + vortel::stateBinaryHeaderBytes,
                                       static_cast<size_t>(juce::ByteOrder::littleEndianInt(text + 4)),
                                       *element);
    else
        checkReadAsTheFrameworkReadsIt(text, size, *element);

    const auto same = [&element](std::unique_ptr<juce::XmlElement> again)
    { return again != nullptr && again->isEquivalentTo(element.get(), false); };

    // Each of our formats that writes another text than those before it (presets and
    // settings files are written as the framework's default is); one line is what the
    // host state block below holds.
    std::vector<juce::XmlElement::TextFormat> formats;
    for (const auto& format :
         {juce::XmlElement::TextFormat(), state::presetFormat(), vortel::GlobalSettings::fileFormat()})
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
        if (!same(vortel::parseXmlBytesSafely(out.getData(), out.getDataSize())))
            __builtin_trap();
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*element, block);
    if (!same(vortel::xmlFromStateBinary(block.getData(), static_cast<int>(block.getSize()))))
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
