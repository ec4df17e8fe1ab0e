#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

namespace vortel
{
// Readers of the XML that reaches the program from outside: host state blocks, preset
// files, clipboard text and settings files. Each reads the document in one pass of its
// own that builds the element as it goes (the framework's parser reads no outside text),
// and refuses it, by returning nullptr, at the first thing that is not XML as our programs
// write it or that goes past a limit below: bytes that are not well-formed UTF-8
// (isWellFormedUtf8) or hold a zero, a document type declaration or entity of its own, a
// reference to no Unicode character, an attribute given twice in one element, a document
// cut short or with anything but comments and processing instructions around its element. A
// UTF-8 byte-order mark at the start is taken, as text editors write one. Any thread.
//
// The limits are counted on what is built, never on how it was spelt: whatever a reader
// takes, written again by the framework's writer in any of our formats, is taken again and
// equal. The document read, and the same element as the framework's writer would write it
// (indented, with its lines wrapped and a header), each hold at most maximumXmlBytes.
constexpr size_t maximumXmlBytes = 1024 * 1024;
// Elements in all (text between them apart), and elements inside one another: the
// framework walks an element's children by recursion. The standalone program's settings
// file has the most elements, a few dozen, and none of ours nests deeper than four.
constexpr int maximumXmlTags = 256;
constexpr int maximumXmlDepth = 32;
// Our largest element, a host state with every parameter learned, has about 180
// attributes.
constexpr int maximumXmlAttributesPerElement = 1024;
constexpr int maximumXmlAttributes = 4096;
constexpr int maximumXmlNameLength = 256;

// Whether the bytes are well-formed UTF-8: no byte that cannot start a character, no
// character cut short, longer than needed, a surrogate or above U+10FFFF. Checked on the
// bytes as they came, before anything reads them as text: the framework's conversions
// take bytes that are not UTF-8 as another encoding, or read past a cut-short character.
bool isWellFormedUtf8(const void* data, size_t sizeInBytes);

// Parses XML text.
std::unique_ptr<juce::XmlElement> parseXmlSafely(const juce::String& text);

// Parses UTF-8 bytes.
std::unique_ptr<juce::XmlElement> parseXmlBytesSafely(const void* data, size_t sizeInBytes);

// Reads and parses a whole file through CheckedFileReader; a missing, unreadable or
// oversized file, or one that is not a regular file, gives nullptr.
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

// An element with these attributes in this order, none repeated. The framework's setter
// walks the list to its end for each: time grows with the square of their number, a few
// milliseconds for the most the reader takes in one element.
std::unique_ptr<juce::XmlElement>
elementWithAttributes(const juce::String& tagName,
                      const std::vector<std::pair<juce::String, juce::String>>& attributes);

// An integer attribute read like the framework's getter (blanks, a sign, the digits at
// the start of the text), but held to the range of int instead of wrapping around.
int intAttribute(const juce::XmlElement& element, juce::StringRef name, int defaultValue);
} // namespace vortel
