#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

namespace ravo
{
// Readers of the XML that reaches the program from outside: host state blocks, preset
// files, clipboard text and settings files. Each refuses, by returning nullptr, what no
// program of ours writes and what could make the framework's parser misbehave: a document
// above maximumXmlBytes, one that does not end with ">" (cut off: the parser would hand
// back the part it read), a document type declaration (its entities expand without limit),
// more than maximumXmlTags tags (the parser recurses once per nesting level), a processing
// instruction after the element has begun (the parser loops for ever on one followed by
// text), and text that is not well-formed UTF-8 (isWellFormedUtf8). Any thread.
constexpr size_t maximumXmlBytes = 1024 * 1024;
constexpr int maximumXmlTags = 256;

// Nor do they parse a document that holds more attributes or longer names than any of
// ours, nor one whose character references would cost the parser more than ours could:
// the parser enters every name into the framework's one shared pool of names, at a cost
// that grows with the pool, and copies an attribute's value read so far at each
// reference in it. Our largest element, a host state with every parameter learned, has
// about 180 attributes; the standalone program's settings file has the most elements.
// The document is read as the parser would read it, and must be well-formed where the
// parser would carry on past an error: values in quotes, references that XML defines
// (&amp; &lt; &gt; &quot; &apos; and numeric ones), no markup inside a tag.
constexpr int maximumXmlAttributesPerElement = 1024;
constexpr int maximumXmlAttributes = 4096;
constexpr int maximumXmlNameLength = 256;
// The bytes the parser copies for references in all, counting also the characters that
// the framework's writer would write as references (any outside ASCII, "&" and "<" among
// others), so that whatever is read can be saved and read again: a path of 4096 such
// characters costs about 32 MB.
constexpr size_t maximumXmlReferenceCopyBytes = size_t{64} * 1024 * 1024;

// Whether the bytes are well-formed UTF-8: no byte that cannot start a character, no
// character cut short, longer than needed, a surrogate or above U+10FFFF. Checked on the
// bytes as they came, before anything reads them as text: the framework's conversions
// take bytes that are not UTF-8 as another encoding, or read past a cut-short character.
bool isWellFormedUtf8(const void* data, size_t sizeInBytes);

// Parses XML text.
std::unique_ptr<juce::XmlElement> parseXmlSafely(const juce::String& text);

// Parses UTF-8 bytes.
std::unique_ptr<juce::XmlElement> parseXmlBytesSafely(const void* data, size_t sizeInBytes);

// Reads and parses a whole file; a missing, unreadable or oversized file gives nullptr.
std::unique_ptr<juce::XmlElement> parseXmlFileSafely(const juce::File& file);

// The element of a host state block written with juce::AudioProcessor::copyXmlToBinary:
// the magic number, the text length, then the text. A block that holds less text than its
// header announces was cut short and gives nullptr, even where the part it holds parses.
std::unique_ptr<juce::XmlElement> xmlFromStateBinary(const void* data, int sizeInBytes);
constexpr int stateBinaryHeaderBytes = 8;

// The largest host state block xmlFromStateBinary reads whole: the header, the largest
// document and the zero the framework writes after it. A reader of a stream need not
// take more.
constexpr size_t maximumStateBinaryBytes = static_cast<size_t>(stateBinaryHeaderBytes) + maximumXmlBytes + 1;

// The element's attributes in order, read in time in proportion to their number, where
// the framework's indexed getters walk the list from its start for each one.
std::vector<std::pair<juce::String, juce::String>> attributesOf(const juce::XmlElement& element);

// An element with these attributes in this order, none repeated. Building it costs time
// in proportion to their size, where adding them one by one with the framework's setter
// looks for each name among those added before.
std::unique_ptr<juce::XmlElement>
elementWithAttributes(const juce::String& tagName,
                      const std::vector<std::pair<juce::String, juce::String>>& attributes);

// An integer attribute read like the framework's getter (blanks, a sign, the digits at
// the start of the text), but held to the range of int instead of wrapping around.
int intAttribute(const juce::XmlElement& element, juce::StringRef name, int defaultValue);

// The first bytes of a file (at most maximumBytes) as text, for marker checks; empty when
// the file cannot be read.
juce::String readFileStart(const juce::File& file, int maximumBytes);
} // namespace ravo
