#pragma once

#include <juce_core/juce_core.h>

#include <memory>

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

// An integer attribute read like the framework's getter (blanks, a sign, the digits at
// the start of the text), but held to the range of int instead of wrapping around.
int intAttribute(const juce::XmlElement& element, juce::StringRef name, int defaultValue);

// The first bytes of a file (at most maximumBytes) as text, for marker checks; empty when
// the file cannot be read.
juce::String readFileStart(const juce::File& file, int maximumBytes);
} // namespace ravo
