#include "core/SafeXml.h"

#include <cstring>
#include <limits>

namespace ravo
{
namespace
{
// The framework's marker at the start of a state block: "VC2!" read little-endian.
constexpr juce::uint32 stateBinaryMagic = 0x21324356;

// A character the framework's parser takes into a tag or attribute name: the same test.
bool isNameCharacter(juce::juce_wchar c)
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit(c);
}

// Whether the framework's writer writes the character of an attribute value as a
// reference: anything but letters, digits, space and some punctuation.
bool isWrittenAsReference(juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return false;
    return c >= 128 || c == 0 || std::strchr(" .,;:-()_+=?!$#@[]/|*%~{}'\\", static_cast<int>(c)) == nullptr;
}

// Reads a document the way the framework's parser does, building nothing, and tells
// whether its attributes, names and references stay within what ours hold. Where the
// parser would carry on past a fault (an unquoted value, an unknown reference, which it
// skips up to the next ";" anywhere in the text), this check refuses, so that what it
// passes the parser reads exactly as it was counted here.
class ShapeCheck final
{
public:
    explicit ShapeCheck(const juce::String& text) : p(text.getCharPointer()) {}

    bool passes()
    {
        while (!p.isEmpty())
        {
            if (*p == '<')
            {
                if (!readMarkup())
                    return false;
            }
            else if (*p == '&')
            {
                // The parser reads a reference in text into a string of its own.
                if (!readReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
        return true;
    }

private:
    juce::CharPointer_UTF8 p;
    int attributes = 0;
    size_t referenceCopyBytes = 0;

    bool startsWith(const char* text) const
    {
        return p.compareUpTo(juce::CharPointer_ASCII(text), static_cast<int>(std::strlen(text))) == 0;
    }

    // Moves past the end marker, as the parser looks for it; false when there is none.
    bool skipPast(int startLength, const char* end)
    {
        p += startLength;
        const auto found = p.indexOf(juce::CharPointer_ASCII(end));
        if (found < 0)
            return false;
        p += found + static_cast<int>(std::strlen(end));
        return true;
    }

    bool readMarkup()
    {
        if (startsWith("<!--"))
            return skipPast(4, "-->");
        if (startsWith("<![CDATA["))
            return skipPast(9, "]]>");
        if (startsWith("<?"))
            return skipPast(2, "?>");
        if (startsWith("</"))
            return skipPast(2, ">");
        ++p;
        return readStartTag();
    }

    // The length of the name at p, which is left after it.
    int readName()
    {
        int length = 0;
        for (; isNameCharacter(*p); ++p)
            if (++length > maximumXmlNameLength)
                return length;
        return length;
    }

    static bool isValidName(int length) { return length > 0 && length <= maximumXmlNameLength; }

    bool readStartTag()
    {
        if (!isValidName(readName()))
            return false;

        for (int here = 0;;)
        {
            p.incrementToEndOfWhitespace();
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                return true;
            }
            if (!isValidName(readName()) || ++here > maximumXmlAttributesPerElement ||
                ++attributes > maximumXmlAttributes)
                return false;

            p.incrementToEndOfWhitespace();
            if (*p != '=')
                return false;
            ++p;
            p.incrementToEndOfWhitespace();
            if (!readValue())
                return false;
        }
    }

    // The parser builds a value by appending each reference, and each run of plain text
    // after one, to what it has read so far, measuring and copying that each time. The
    // same is counted for each character that the framework's writer writes as a
    // reference, so that whatever is read here can be written and read again.
    bool readValue()
    {
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;

        size_t valueBytes = 0;
        bool afterReference = false;
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;
            if (c == quote)
            {
                ++p;
                return referenceCopyBytes <= maximumXmlReferenceCopyBytes;
            }
            if (c == '&')
            {
                referenceCopyBytes += valueBytes;
                valueBytes += 4; // the longest character a reference gives
                afterReference = true;
                if (!readReference() || referenceCopyBytes > maximumXmlReferenceCopyBytes)
                    return false;
                continue;
            }
            if (afterReference || isWrittenAsReference(c))
                referenceCopyBytes += valueBytes;
            afterReference = false;
            const auto start = p.getAddress();
            ++p;
            valueBytes += static_cast<size_t>(p.getAddress() - start);
        }
    }

    // A reference as XML defines it, which the parser reads whole and nothing beyond.
    bool readReference()
    {
        ++p;
        for (const auto* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            const auto length = static_cast<int>(std::strlen(name));
            if (p.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), length) == 0)
            {
                p += length;
                return true;
            }
        }

        if (*p != '#')
            return false;
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;
        int digits = 0;
        for (; hex ? juce::CharacterFunctions::getHexDigitValue(*p) >= 0 : (*p >= '0' && *p <= '9'); ++p)
            ++digits;
        // The parser reads at most 8 hexadecimal or 12 decimal digits as one reference.
        if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
            return false;
        ++p;
        return true;
    }
};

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
    return ShapeCheck(text).passes();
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

std::vector<std::pair<juce::String, juce::String>> attributesOf(const juce::XmlElement& element)
{
    // The first attribute is reached at once, and removing it finds it first.
    std::vector<std::pair<juce::String, juce::String>> attributes;
    juce::XmlElement remaining(element);
    for (auto name = remaining.getAttributeName(0); name.isNotEmpty(); name = remaining.getAttributeName(0))
    {
        attributes.emplace_back(name, remaining.getAttributeValue(0));
        remaining.removeAttribute(name);
    }
    return attributes;
}

std::unique_ptr<juce::XmlElement>
elementWithAttributes(const juce::String& tagName,
                      const std::vector<std::pair<juce::String, juce::String>>& attributes)
{
    // Written as text and read back, since the parser adds each attribute at the end of
    // those it has read. Only "&" and the quote around a value need a reference; of the
    // two quotes, each value takes the one whose references cost the parser less, which
    // is never more than the references the value had in the document it came from.
    const auto referenceCost = [](const juce::String& value, juce::juce_wchar quote)
    {
        size_t cost = 0, valueBytes = 0;
        for (auto c = value.getCharPointer(); !c.isEmpty();)
        {
            const auto character = c.getAndAdvance();
            if (character == '&' || character == quote)
                cost += valueBytes;
            valueBytes += juce::CharPointer_UTF8::getBytesRequiredFor(character);
        }
        return cost;
    };

    juce::MemoryOutputStream text;
    text << "<" << tagName;
    for (const auto& [name, value] : attributes)
    {
        if (!value.containsChar('&') && !value.containsChar('"'))
        {
            text << " " << name << "=\"" << value << "\"";
            continue;
        }
        const bool single = referenceCost(value, '\'') < referenceCost(value, '"');
        const juce::juce_wchar quote = single ? '\'' : '"';
        const auto* quoteText = single ? "'" : "\"";
        text << " " << name << "=" << quoteText;
        for (auto c = value.getCharPointer(); !c.isEmpty();)
        {
            const auto character = c.getAndAdvance();
            if (character == '&')
                text << "&amp;";
            else if (character == quote)
                text << (single ? "&apos;" : "&quot;");
            else
                text.appendUTF8Char(character);
        }
        text << quoteText;
    }
    text << "/>";

    auto element = juce::XmlDocument::parse(text.toUTF8());
    jassert(element != nullptr && element->getNumAttributes() == static_cast<int>(attributes.size()));
    return element != nullptr ? std::move(element) : std::make_unique<juce::XmlElement>(tagName);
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
