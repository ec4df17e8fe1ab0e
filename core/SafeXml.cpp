#include "core/SafeXml.h"

#include <limits>

namespace ravo
{
namespace
{
// The framework's marker at the start of a state block: "VC2!" read little-endian.
constexpr juce::uint32 stateBinaryMagic = 0x21324356;

bool looksSafe(const juce::String& text)
{
    if (!isWellFormedUtf8(text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    // Every document of ours ends with its element's closing bracket; the parser would
    // otherwise hand back a cut-off element with whatever attributes it got to.
    if (!text.trimEnd().endsWithChar('>'))
        return false;

    int tags = 0;
    bool inElement = false;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
            continue;
        if (++tags > maximumXmlTags)
            return false;
        // "<!" followed by a letter opens a declaration such as DOCTYPE or ENTITY;
        // comments ("<!--") and character data ("<![CDATA[") are harmless.
        if (*p == '!' && juce::CharacterFunctions::isLetter(*(p + 1)))
            return false;
        // A processing instruction ("<?...?>") belongs before the element: inside it, with
        // text after it, the parser goes round the same place for ever.
        if (*p == '?' && inElement)
            return false;
        if (*p != '?' && *p != '!')
            inElement = true;
    }
    return true;
}

// Text from bytes that may stop in the middle of a character: the copy ends with a zero
// so that no decoder can read past it.
juce::String textFromBytes(const void* data, size_t sizeInBytes)
{
    juce::MemoryBlock copy(sizeInBytes + 1, true);
    copy.copyFrom(data, 0, sizeInBytes);
    return juce::String::fromUTF8(static_cast<const char*>(copy.getData()), static_cast<int>(sizeInBytes));
}
} // namespace

bool isWellFormedUtf8(const void* data, size_t sizeInBytes)
{
    const auto* p = static_cast<const juce::uint8*>(data);
    const auto* const end = p + sizeInBytes;
    while (p < end)
    {
        const auto lead = *p++;
        if (lead < 0x80)
            continue;

        int continuations = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            continuations = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            continuations = 3;
        else
            return false;

        // The second byte's range narrows where the lead byte alone would allow a longer
        // form than needed (E0, F0), a surrogate (ED) or a point above U+10FFFF (F4).
        const juce::uint8 low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const juce::uint8 high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
        if (end - p < continuations || *p < low || *p > high)
            return false;
        for (; continuations > 0; --continuations, ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely(const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maximumXmlBytes || !looksSafe(text))
        return nullptr;
    return juce::XmlDocument::parse(text);
}

std::unique_ptr<juce::XmlElement> parseXmlBytesSafely(const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > maximumXmlBytes)
        return nullptr;
    return parseXmlSafely(textFromBytes(data, sizeInBytes));
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely(const juce::File& file)
{
    const auto size = file.getSize();
    if (!file.existsAsFile() || size <= 0 || size > static_cast<juce::int64>(maximumXmlBytes))
        return nullptr;

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || bytes.getSize() > maximumXmlBytes)
        return nullptr;
    return parseXmlBytesSafely(bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> xmlFromStateBinary(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateBinaryHeaderBytes)
        return nullptr;
    if (juce::ByteOrder::littleEndianInt(data) != stateBinaryMagic)
        return nullptr;

    const auto textLength =
        static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (textLength <= 0 || sizeInBytes - stateBinaryHeaderBytes < textLength)
        return nullptr;

    return parseXmlBytesSafely(juce::addBytesToPointer(data, stateBinaryHeaderBytes),
                               static_cast<size_t>(textLength));
}

int intAttribute(const juce::XmlElement& element, juce::StringRef name, int defaultValue)
{
    if (!element.hasAttribute(name))
        return defaultValue;

    const auto text = element.getStringAttribute(name);
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    constexpr juce::int64 limit = juce::int64{std::numeric_limits<int>::max()} + 1;
    juce::int64 magnitude = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = juce::jmin(limit, magnitude * 10 + (c - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int>(juce::jlimit(juce::int64{std::numeric_limits<int>::min()},
                                         juce::int64{std::numeric_limits<int>::max()}, value));
}

juce::String readFileStart(const juce::File& file, int maximumBytes)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk() || maximumBytes <= 0)
        return {};

    juce::MemoryBlock bytes(static_cast<size_t>(maximumBytes));
    const auto numRead = stream.read(bytes.getData(), maximumBytes);
    if (numRead <= 0)
        return {};
    return textFromBytes(bytes.getData(), static_cast<size_t>(numRead));
}
} // namespace ravo
