#include "boundary/SafeXml.h"

#include "boundary/CheckedFileReader.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vortel
{
namespace
{
// The framework's marker at the start of a state block: "VC2!" read little-endian.
constexpr juce::uint32 stateBinaryMagic = 0x21324356;

juce::String::CharPointerType charPointer(const juce::uint8* p)
{
    return juce::String::CharPointerType(reinterpret_cast<const char*>(p));
}

// The bytes the framework's writer writes for one character of a value or of text: the
// character, or a reference for it (in a value, also for a line end).
class WrittenLength final
{
public:
    static size_t of(juce::uint32 c, bool inValue)
    {
        if (c < 128)
        {
            static const auto table = makeTable();
            const auto length = table[c];
            if (length != 0)
                return length;
            if (c == '\n' || c == '\r')
                return inValue ? 5 : 1;
        }
        return 3 + decimalDigits(c);
    }

private:
    static std::array<juce::uint8, 128> makeTable()
    {
        std::array<juce::uint8, 128> table{};
        for (int c = 1; c < 128; ++c)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::strchr(" .,;:-()_+=?!$#@[]/|*%~{}'\\", c) != nullptr)
                table[static_cast<size_t>(c)] = 1;
        table['&'] = 5; // &amp;
        table['"'] = 6; // &quot;
        table['<'] = 4; // &lt;
        table['>'] = 4; // &gt;
        return table;
    }

    static size_t decimalDigits(juce::uint32 c)
    {
        size_t digits = 1;
        for (; c >= 10; c /= 10)
            ++digits;
        return digits;
    }
};

// Whether a character may start (or continue) a name, as XML defines names: the
// framework's own test of a name it is given.
bool isNameStart(juce::uint32 c)
{
    return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff) ||
           (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d) ||
           (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff) ||
           (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

bool isNameCharacter(juce::uint32 c)
{
    return isNameStart(c) || c == '-' || c == '.' || c == 0xb7 || (c >= '0' && c <= '9') ||
           (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

bool isBlank(juce::uint8 c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void appendUtf8(std::string& text, juce::uint32 c)
{
    if (c < 0x80)
    {
        text += static_cast<char>(c);
        return;
    }
    char bytes[4];
    int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    for (int i = length - 1; i > 0; --i, c >>= 6)
        bytes[i] = static_cast<char>(0x80 | (c & 0x3f));
    bytes[0] = static_cast<char>((length == 2 ? 0xc0 : length == 3 ? 0xe0 : 0xf0) | c);
    text.append(bytes, static_cast<size_t>(length));
}

// One pass over well-formed UTF-8 bytes that builds the element as it reads, and refuses
// at the first byte that is not XML as our programs write it, or that goes past a limit.
// What it takes is what it built: nothing is read twice or by another parser. Every
// limit is counted on what is built, never on its spelling: the size counted is the most
// that the framework's writer writes for the element in any of our formats (indented,
// lines wrapped, line ends of two bytes, a header), so that whatever is taken can be
// written and taken again.
//
// The element is built through its public functions, as the framework's parser builds it
// from the same text, but for the differences below, none of which a document of ours
// holds. Every fuzzer compares the two on each document this reader takes, allowing these
// and nothing else (tests/fuzz/FuzzSupport.cpp).
// Refused here, taken there: a document type declaration, an entity of its own or a named
// reference in another case ("&AMP;"), a reference to no Unicode character, a name that is
// not XML's, a "<" inside a value, a missing blank between attributes, an attribute given
// twice, a closing tag that does not match, anything but comments and processing
// instructions around the element, a processing instruction inside it (the framework's
// parser never returns from one followed by text), an element after text inside the same
// element (the framework's one-line writer fails on it), and a carriage return from a
// reference in text (the writer writes it bare, which reads back as a line end).
// Read otherwise:
// - Character data is text like any other: one text element with the text on both sides
//   of it (as of a comment, as the writer writes it), its line ends turned into LF, and
//   dropped with that text when all of it is blank or empty. The framework makes each
//   section a text element of its own, as it is spelt, and drops blank text around it.
// - Text made only of blanks and U+000B or U+000C is kept; the framework drops it.
// - The framework's tests of blanks in text and of name characters beyond ASCII follow
//   the C library's locale; ours are XML's in every locale. In the "C" locale no character
//   beyond ASCII is a letter to the framework, which then refuses a name holding one.
// - A reference spelt with more than 12 decimal or 8 hexadecimal digits (leading zeros) is
//   read whole; the framework reads that many, drops the next and reads the rest as text.
// - A UTF-8 byte-order mark at the start is taken; the framework's parser takes one only
//   from a file.
class Reader final
{
public:
    Reader(const juce::uint8* begin, const juce::uint8* endOfBytes) : p(begin), end(endOfBytes) {}

    std::unique_ptr<juce::XmlElement> read()
    {
        static constexpr juce::uint8 byteOrderMark[] = {0xef, 0xbb, 0xbf};
        if (end - p >= 3 && std::memcmp(p, byteOrderMark, 3) == 0)
            p += 3;

        if (!skipOutsideElement() || !startsWith("<") || !readStartTag())
            return nullptr;
        while (!open.empty())
            if (!readContent())
                return nullptr;
        if (!skipOutsideElement() || p != end)
            return nullptr;
        return std::move(root);
    }

private:
    // An element whose end tag is still to come.
    struct Open
    {
        juce::XmlElement* element;
        std::string_view tagName;
        // Its children in order, held here until its end tag and then put in front of
        // the element's list from the last: the framework adds a child at the front of
        // the list in constant time, at the end only after walking it.
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        bool hasText = false;
    };

    // The header, its line ends and the last line end, in any of our formats.
    static constexpr size_t headerBytes = 64;

    const juce::uint8* p;
    const juce::uint8* const end;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<Open> open;
    std::string text, value;
    std::string_view valueText;
    // The pooled names of the attributes of the element being read, to refuse one given
    // twice in time that does not grow with those before it.
    std::unordered_set<const char*> attributeNames;
    bool textHasNonBlank = false;
    size_t textWrittenBytes = 0;
    int elements = 0, attributes = 0;
    size_t writtenBytes = headerBytes;

    bool startsWith(std::string_view marker) const
    {
        return static_cast<size_t>(end - p) >= marker.size() &&
               std::memcmp(p, marker.data(), marker.size()) == 0;
    }

    bool skipBlanks()
    {
        const auto* start = p;
        while (p != end && isBlank(*p))
            ++p;
        return p != start;
    }

    // Moves past the marker that ends a comment, instruction or character data.
    bool skipPast(std::string_view marker)
    {
        const std::string_view rest(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
        const auto found = rest.find(marker);
        if (found == std::string_view::npos)
            return false;
        p += found + marker.size();
        return true;
    }

    // Blanks, comments and processing instructions (the XML declaration among them).
    bool skipOutsideElement()
    {
        for (;;)
        {
            skipBlanks();
            if (startsWith("<!--"))
            {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                p += 2;
                if (!skipPast("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // The character at q (the bytes are well-formed), q moved past it.
    static juce::uint32 characterAt(const juce::uint8*& q)
    {
        const juce::uint32 lead = *q++;
        if (lead < 0x80)
            return lead;
        const int continuations = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
        auto c = lead & (0x3fu >> continuations);
        for (int i = 0; i < continuations; ++i)
            c = (c << 6) | (*q++ & 0x3fu);
        return c;
    }

    juce::uint32 nextCharacter() { return characterAt(p); }

    // Text as the framework's parser reads it: each line end, "\r\n" or "\r", becomes "\n".
    void addTextUpTo(const juce::uint8*& q, const juce::uint8* stop)
    {
        while (q != stop)
        {
            const auto* start = q;
            while (q != stop && *q != '\r')
            {
                const auto c = characterAt(q);
                textHasNonBlank = textHasNonBlank || c > 127 || !isBlank(static_cast<juce::uint8>(c));
                textWrittenBytes += WrittenLength::of(c, false);
            }
            text.append(reinterpret_cast<const char*>(start), static_cast<size_t>(q - start));
            if (q != stop)
            {
                ++q;
                if (q != stop && *q == '\n')
                    ++q;
                addToText('\n');
            }
        }
    }

    bool readName(std::string_view& name)
    {
        const auto* start = p;
        int length = 0;
        for (const auto* here = p; p != end; here = p)
        {
            const auto c = nextCharacter();
            if (!(length == 0 ? isNameStart(c) : isNameCharacter(c)))
            {
                p = here;
                break;
            }
            if (++length > maximumXmlNameLength)
                return false;
        }
        name = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        return length > 0;
    }

    bool count(size_t bytes)
    {
        writtenBytes += bytes;
        return writtenBytes <= maximumXmlBytes;
    }

    // A reference after its "&": one of the five XML names, or a number that is a Unicode
    // character other than zero.
    bool readReference(juce::uint32& c)
    {
        ++p;
        static constexpr std::pair<std::string_view, char> named[] = {
            {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
        for (const auto& [name, character] : named)
        {
            if (startsWith(name))
            {
                p += name.size();
                c = static_cast<juce::uint32>(character);
                return true;
            }
        }

        if (!startsWith("#"))
            return false;
        ++p;
        const bool hex = p != end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        c = 0;
        int digits = 0;
        for (; p != end && *p != ';'; ++p, ++digits)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue(*p)
                                   : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
            if (digit < 0)
                return false;
            c = c * (hex ? 16u : 10u) + static_cast<juce::uint32>(digit);
            if (c > 0x10ffff)
                return false;
        }
        if (p == end || digits == 0 || c == 0 || (c >= 0xd800 && c <= 0xdfff))
            return false;
        ++p;
        return true;
    }

    bool readStartTag()
    {
        ++p;
        std::string_view tagName;
        if (!readName(tagName) || ++elements > maximumXmlTags ||
            static_cast<int>(open.size()) >= maximumXmlDepth)
            return false;

        auto element = std::make_unique<juce::XmlElement>(
            charPointer(reinterpret_cast<const juce::uint8*>(tagName.data())),
            charPointer(reinterpret_cast<const juce::uint8*>(tagName.data() + tagName.size())));
        auto* built = element.get();
        if (open.empty())
            root = std::move(element);
        else
            open.back().children.push_back(std::move(element));

        const auto indent = 2 * open.size();
        if (!count(2 * indent + 2 * tagName.size() + 8))
            return false;

        attributeNames.clear();
        int here = 0;
        for (;;)
        {
            const bool blank = skipBlanks();
            if (startsWith("/>"))
            {
                p += 2;
                return true;
            }
            if (startsWith(">"))
            {
                ++p;
                open.push_back({built, tagName, {}});
                return true;
            }

            std::string_view name;
            if (!blank || !readName(name) || ++here > maximumXmlAttributesPerElement ||
                ++attributes > maximumXmlAttributes)
                return false;
            skipBlanks();
            if (!startsWith("="))
                return false;
            ++p;
            skipBlanks();
            size_t valueWrittenBytes = 0;
            if (!readValue(valueWrittenBytes) ||
                !count(7 + indent + tagName.size() + name.size() + valueWrittenBytes))
                return false;

            // XML forbids a name given twice in one element.
            const juce::Identifier pooled(
                charPointer(reinterpret_cast<const juce::uint8*>(name.data())),
                charPointer(reinterpret_cast<const juce::uint8*>(name.data() + name.size())));
            if (!attributeNames.insert(pooled.getCharPointer().getAddress()).second)
                return false;
            // The setter walks the element's list to its end before it adds, so that an
            // element's attributes cost time growing with the square of their number: at
            // the limits (readXmlAttributesAtTheLimits in ravo_bench) a document reads in
            // about 10 ms where appending to the private list took 1 ms, far inside the
            // 100 ms a document is held to; a real host state reads about a tenth slower.
            built->setAttribute(pooled,
                                juce::String::fromUTF8(valueText.data(), static_cast<int>(valueText.size())));
        }
    }

    bool readValue(size_t& valueWrittenBytes)
    {
        if (p == end || (*p != '"' && *p != '\''))
            return false;
        const auto quote = *p++;
        value.clear();
        valueText = {};
        for (bool first = true;; first = false)
        {
            const auto* start = p;
            while (p != end && *p != quote && *p != '&' && *p != '<')
                valueWrittenBytes += WrittenLength::of(nextCharacter(), true);
            const std::string_view run(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));

            if (p == end || *p == '<')
                return false;
            if (*p == quote)
            {
                ++p;
                // A value without references is its bytes as they came, copied once.
                valueText = first ? run : std::string_view(value.append(run));
                return true;
            }
            value.append(run);
            juce::uint32 c = 0;
            if (!readReference(c))
                return false;
            appendUtf8(value, c);
            valueWrittenBytes += WrittenLength::of(c, true);
        }
    }

    void addToText(juce::uint32 c)
    {
        appendUtf8(text, c);
        textHasNonBlank = textHasNonBlank || c > 127 || !isBlank(static_cast<juce::uint8>(c));
        textWrittenBytes += WrittenLength::of(c, false);
    }

    // Ends the text read since the last tag: text that is more than blanks becomes a text
    // element, as the framework's parser makes one.
    bool endText()
    {
        if (textHasNonBlank)
        {
            if (!count(textWrittenBytes))
                return false;
            open.back().children.emplace_back(juce::XmlElement::createTextElement(
                juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))));
            open.back().hasText = true;
        }
        text.clear();
        textHasNonBlank = false;
        textWrittenBytes = 0;
        return true;
    }

    // Reads the next tag, reference, comment, instruction, character data or character
    // inside the innermost open element.
    bool readContent()
    {
        if (p == end)
            return false;

        if (*p == '&')
        {
            juce::uint32 c = 0;
            if (!readReference(c) || c == '\r')
                return false;
            addToText(c);
            return true;
        }
        if (*p != '<')
        {
            const auto* stop = p;
            while (stop != end && *stop != '<' && *stop != '&')
                ++stop;
            addTextUpTo(p, stop);
            return true;
        }

        if (startsWith("<!--"))
        {
            p += 4;
            return skipPast("-->");
        }
        if (startsWith("<![CDATA["))
        {
            p += 9;
            const auto* start = p;
            if (!skipPast("]]>"))
                return false;
            addTextUpTo(start, p - 3);
            return true;
        }
        if (startsWith("</"))
        {
            if (!endText())
                return false;
            p += 2;
            std::string_view name;
            if (!readName(name) || name != open.back().tagName)
                return false;
            skipBlanks();
            if (!startsWith(">"))
                return false;
            ++p;
            auto& closed = open.back();
            for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
                closed.element->prependChildElement(child->release());
            open.pop_back();
            return true;
        }
        if (startsWith("<!"))
            return false;

        return endText() && !open.back().hasText && readStartTag();
    }
};

std::unique_ptr<juce::XmlElement> readDocument(const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > maximumXmlBytes)
        return nullptr;
    // A zero byte is no character of XML, and the bytes must be text before they are read.
    if (std::memchr(data, 0, sizeInBytes) != nullptr || !isWellFormedUtf8(data, sizeInBytes))
        return nullptr;
    // Every tag and attribute name built becomes a string of the framework's pool: one
    // sorted list for the whole process, into which each new name is inserted in time
    // growing with the names already there, and which lets go of the names nothing uses
    // any more only every 30 seconds. Those names are let go before each document is read,
    // so that its cost does not grow with the documents read before it.
    juce::StringPool::getGlobalPool().garbageCollect();
    const auto* bytes = static_cast<const juce::uint8*>(data);
    return Reader(bytes, bytes + sizeInBytes).read();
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
    // The text's own bytes up to its end, not up to its first ill-formed character.
    const auto* bytes = text.toRawUTF8();
    return readDocument(bytes, std::strlen(bytes));
}

std::unique_ptr<juce::XmlElement> parseXmlBytesSafely(const void* data, size_t sizeInBytes)
{
    return readDocument(data, sizeInBytes);
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (CheckedFileReader::read(file, maximumXmlBytes, bytes).failed())
        return nullptr;
    return readDocument(bytes.getData(), bytes.getSize());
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

    return readDocument(juce::addBytesToPointer(data, stateBinaryHeaderBytes),
                        static_cast<size_t>(textLength));
}

std::vector<std::pair<juce::String, juce::String>> attributesOf(const juce::XmlElement& element)
{
    // The framework's indexed getters walk the list from its start for each attribute;
    // taking the first of a copy and removing it costs the same for every one.
    std::vector<std::pair<juce::String, juce::String>> attributes;
    juce::XmlElement rest(element);
    for (auto name = rest.getAttributeName(0); name.isNotEmpty(); name = rest.getAttributeName(0))
    {
        attributes.emplace_back(name, rest.getAttributeValue(0));
        rest.removeAttribute(name);
    }
    return attributes;
}

std::unique_ptr<juce::XmlElement>
elementWithAttributes(const juce::String& tagName,
                      const std::vector<std::pair<juce::String, juce::String>>& attributes)
{
    auto element = std::make_unique<juce::XmlElement>(tagName);
    for (const auto& [name, value] : attributes)
        element->setAttribute(name, value);
    return element;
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
} // namespace vortel
