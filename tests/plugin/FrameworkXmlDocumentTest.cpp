// The framework's XML parser as this program compiles it, patched: a processing instruction
// inside an element, before or between runs of text, is passed over, where the parser
// used to loop for ever (cmake/patches/xml-document-processing-instruction-in-text.patch).
// Each case returns: before the patch, most never did.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_data_structures/juce_data_structures.h>

namespace
{
struct InstructionCase
{
    const char* document;
    bool parses;
    const char* text; // the element's text, all runs joined
    int children;     // elements and runs of text
};
} // namespace

TEST(FrameworkXmlDocument, ReadsProcessingInstructionsInsideAnElementAndMovesOn)
{
    const InstructionCase cases[] = {
        {"<a><?x?>t</a>", true, "t", 1},
        {"<a>  <?x y?>  t </a>", true, "    t ", 1},
        {"<a>t<?x?>u</a>", true, "tu", 1},
        {"<a><b/><?x?>t<c/></a>", true, "t", 3},
        {"<a><?x?><!--c-->t<?y?></a>", true, "t", 1},
        {"<a><?x?>t", false, "", 0},   // cut short after the text
        {"<a>t<?x</a>", false, "", 0}, // an instruction without its end
        {"<a><?x?>&lt;b/&gt;</a>", true, "<b/>", 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.document);
        const auto element = juce::XmlDocument::parse(c.document);
        ASSERT_EQ(element != nullptr, c.parses);
        if (element == nullptr)
            continue;
        EXPECT_EQ(element->getAllSubText(), juce::String(c.text));
        EXPECT_EQ(element->getNumChildElements(), c.children);
    }
}

// The framework's own readers of a stored value: a properties set reads the value's text as
// XML, and a properties file, when it saves, reads every value to find those that are XML.
TEST(FrameworkXmlDocument, PropertiesHoldingAnInstructionBeforeTextAreReadAndSaved)
{
    const juce::String value = "<a><?x?>t</a>";
    juce::PropertySet set;
    set.setValue("audioSetup", value);
    const auto element = set.getXmlValue("audioSetup");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getAllSubText(), "t");

    const auto file = juce::File(ravo::test::testHome()).getChildFile("framework-properties/RAVO.settings");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile properties(file, options);
    properties.setValue("lastStateFile", value);
    EXPECT_TRUE(properties.save());
}
