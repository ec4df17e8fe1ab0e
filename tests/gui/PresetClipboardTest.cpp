// Copy and paste of the whole sound through the system clipboard, on this test's own
// virtual display: what is copied is there for any other program to read through the X
// server, and pasting it into another processor brings the sound over.
#include "core/RavoProcessor.h"
#include "core/RavoState.h"
#include "gui/XTestInput.h"
#include "support/GuiTestSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

TEST(RavoState, ClipboardCopyAndPasteUseTheSystemClipboard)
{
    RavoProcessor source, target;
    source.getRavoParameters().vcfFrequency->setValueNotifyingHost(0.25f);
    source.copyPresetToClipboard();
    // Reading it back asks the server who owns the clipboard, a round trip that also sends
    // the ownership the copy queued: with no window open nothing else would flush it.
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), ravo::state::createPresetText(source));

    // Another program asking the server gets the preset text; the copy owns the selection.
    const auto fromServer = ravo::test::clipboardTextFromServer(
        [](const std::function<bool()>& answered)
        { return ravo::test::dispatchMessagesUntil(answered, ravo::test::hungTestLimitMs); });
    EXPECT_EQ(juce::String::fromUTF8(fromServer.data(), static_cast<int>(fromServer.size())),
              ravo::state::createPresetText(source));

    target.pastePresetFromClipboard();
    EXPECT_FLOAT_EQ(target.getRavoParameters().vcfFrequency->getValue(), 0.25f);
}
