#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// XML documents of the shapes that cost the framework's parser the most, each as large as
// a reader takes: shared by the tests that every reader refuses them and by the benchmark
// that times each reader on them.
namespace ravo::test
{
struct XmlShape
{
    const char* name;
    juce::String text;
    // Whether the readers must refuse it; the others hold nothing beyond our documents
    // but their size, and are read.
    bool refused;
};

// One document of each shape, at most sizeCap bytes long, whose element has the reader's
// root tag and carries the given attributes first (the text between the tag and the
// rest, such as ` Volume="0.25"`), so that a test can tell whether it was read. Those that
// are read leave room for what the framework's writer adds when it saves them (a header,
// line ends and indents), so that they are read again once saved.
inline std::vector<XmlShape> hostileXmlShapes(const std::string& rootTag, const std::string& marker,
                                              size_t sizeCap)
{
    const auto open = "<" + rootTag + marker;
    const auto close = "</" + rootTag + ">";
    const auto room = sizeCap - open.size() - close.size() - 256;

    // Repeats the slice (given its index) until the room is used.
    const auto fill = [room](auto slice)
    {
        std::string text;
        for (size_t i = 0;; ++i)
        {
            const auto next = slice(i);
            if (text.size() + next.size() > room)
                return text;
            text += next;
        }
    };
    const auto hex = [](size_t i)
    { return juce::String::toHexString(static_cast<juce::int64>(i)).toStdString(); };
    const auto document = [](const std::string& text)
    { return juce::String::fromUTF8(text.data(), static_cast<int>(text.size())); };

    const auto half = std::string(room / 2, 'v');
    std::string references;
    for (size_t i = 0; i < (room - half.size()) / 5; ++i)
        references += "&amp;";
    const auto depth = room / 7; // "<a>" and "</a>"
    std::string nesting;
    for (size_t i = 0; i < depth; ++i)
        nesting += "<a>";
    for (size_t i = 0; i < depth; ++i)
        nesting += "</a>";

    return {
        {"many attributes", document(open + fill([&](size_t i) { return " a" + hex(i) + "=\"\""; }) + "/>"),
         true},
        {"one attribute repeated",
         document(open + fill([](size_t) { return std::string(" a=\"\""); }) + "/>"), true},
        {"many elements", document(open + ">" + fill([](size_t) { return std::string("<a/>"); }) + close),
         true},
        {"deep nesting", document(open + ">" + nesting + close), true},
        {"long name", document(open + " " + std::string(room, 'n') + "=\"1\"/>"), true},
        {"references after a long value", document(open + " x=\"" + half + references + "\"/>"), false},
        {"long value", document(open + " x=\"" + std::string(room, 'v') + "\"/>"), false},
        {"long text", document(open + ">" + std::string(room, 't') + close), false},
    };
}
} // namespace ravo::test
