// The shared image store across threads (run under ThreadSanitizer): editors of other
// instances read the pictures while they are being remade, a processor's settings load
// remakes them while an editor's request runs, editors close before their completion
// arrives, requests pile up during a run, and the store goes away in the middle of one.
#include "core/SharedData.h"
#include "plugin/SharedDataTestSupport.h"
#include "support/MessagePump.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using ravo::test::dispatchMessagesUntil;
using ravo::test::dispatchPendingMessages;
using ravo::test::SyntheticImages;

// The level a synthetic grey takes in a set made with the set's own values.
int expectedLevel(const SharedData::ImageSet& set, juce::uint8 grey)
{
    juce::Image pixel(juce::Image::ARGB, 1, 1, false);
    pixel.setPixelAt(0, 0, juce::Colour(grey, grey, grey));
    return SharedData::adjustImageBrightnessContrast(pixel, set.brightness, set.contrast)
        .getPixelAt(0, 0)
        .getRed();
}

TEST(SharedDataThreads, ReadersSeeWholeSetsWhileRegenerationsRunAndClosedEditorsAreNotCalled)
{
    SyntheticImages pictures(48, 100);
    auto store = std::make_shared<SharedData>(pictures.source());

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, inconsistent{0};
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                const auto set = store->getImages();
                const auto expected = expectedLevel(*set, pictures.greyLevel());
                for (const auto& image : set->images)
                    if (image.getPixelAt(7, 7).getRed() != expected)
                        ++inconsistent;
                ++reads;
            }
        });

    auto editor = std::make_unique<juce::Component>();
    auto calls = std::make_shared<std::atomic<int>>(0);

    pictures.holdImageThread();
    store->setBrightnessContrast(0.3f, 0.0f, *editor, [calls] { ++*calls; });
    ASSERT_TRUE(pictures.waitUntilImageThreadIsHeld());

    // Another instance is built meanwhile with a stored brightness.
    std::thread constructing([&] { store->setBrightnessContrast(0.1f, 0.0f); });
    constructing.join();
    EXPECT_EQ(store->getImages()->brightness, 0.1f);

    // The editor asks again while its first request runs, then closes.
    store->setBrightnessContrast(-0.2f, 0.1f, *editor, [calls] { ++*calls; });
    editor.reset();
    pictures.release();

    ASSERT_TRUE(store->waitForThreadToExit(ravo::test::hungTestLimitMs));
    dispatchPendingMessages();
    stop = true;
    reader.join();

    EXPECT_EQ(calls->load(), 0) << "a closed editor gets no completion";
    EXPECT_EQ(inconsistent.load(), 0) << "every set read is whole";
    EXPECT_GT(reads.load(), 0);

    // The last request wins, though an older one finished after the settings load's.
    const auto last = store->getImages();
    EXPECT_EQ(last->brightness, -0.2f);
    EXPECT_EQ(last->contrast, 0.1f);
}

TEST(SharedDataThreads, RequestsDuringARunMergeIntoOneMoreRunWithTheLastValues)
{
    SyntheticImages pictures(8, 100);
    SharedData store(pictures.source());
    const auto perSet = static_cast<int>(vortel::numGuiImages);
    ASSERT_EQ(pictures.pictures(), 0) << "nothing decoded before the first reader";
    store.getImages();
    ASSERT_EQ(pictures.pictures(), perSet);

    juce::Component firstEditor, secondEditor;
    auto firstCalls = std::make_shared<std::atomic<int>>(0);
    auto secondCalls = std::make_shared<std::atomic<int>>(0);
    auto levelSeenLast = std::make_shared<std::atomic<int>>(-1);

    pictures.holdImageThread();
    store.setBrightnessContrast(0.1f, 0.0f, firstEditor, [firstCalls] { ++*firstCalls; });
    ASSERT_TRUE(pictures.waitUntilImageThreadIsHeld());
    store.setBrightnessContrast(0.2f, 0.0f, secondEditor, [secondCalls] { ++*secondCalls; });
    store.setBrightnessContrast(0.3f, 0.0f, firstEditor,
                                [firstCalls, levelSeenLast, &store]
                                {
                                    ++*firstCalls;
                                    *levelSeenLast =
                                        store.getImage(vortel::GuiImage::slider).getPixelAt(0, 0).getRed();
                                });
    pictures.release();

    ASSERT_TRUE(store.waitForThreadToExit(ravo::test::hungTestLimitMs));
    ASSERT_TRUE(dispatchMessagesUntil([&] { return firstCalls->load() == 2 && secondCalls->load() == 1; }));
    dispatchPendingMessages();

    EXPECT_EQ(firstCalls->load(), 2);
    EXPECT_EQ(secondCalls->load(), 1);
    EXPECT_EQ(pictures.pictures(), 3 * perSet) << "the running set and one merged set";
    EXPECT_EQ(store.getImages()->brightness, 0.3f);
    EXPECT_EQ(levelSeenLast->load(), 100 + static_cast<int>(128 * 0.3f));
}

TEST(SharedDataThreads, StoreGoingAwayDuringARegenerationWaitsForIt)
{
    SyntheticImages pictures;
    auto store = std::make_unique<SharedData>(pictures.source());
    juce::Component editor;
    auto calls = std::make_shared<std::atomic<int>>(0);

    pictures.holdImageThread();
    store->setBrightnessContrast(0.4f, 0.0f, editor, [calls] { ++*calls; });
    ASSERT_TRUE(pictures.waitUntilImageThreadIsHeld());

    // The last processor goes while the pictures are being made: the held picture is let
    // go once the destructor has told the thread to stop, as it starts waiting for it.
    int madeWhenLetGo = -1;
    store->forTestsDestructorWaitHook = [&]
    {
        madeWhenLetGo = pictures.pictures();
        pictures.release();
    };
    store.reset();
    EXPECT_FALSE(pictures.isMakingOne()) << "the image thread had finished when the store went";
    EXPECT_EQ(pictures.pictures(), madeWhenLetGo) << "the interrupted run made no further picture";

    dispatchPendingMessages();
    EXPECT_EQ(calls->load(), 0) << "an interrupted run tells nobody";
}

TEST(SharedDataThreads, InstanceAskedForOnTwoThreadsAtOnceIsOne)
{
    std::shared_ptr<SharedData> first, second;
    std::thread a([&] { first = getSharedDataInstance(); });
    std::thread b([&] { second = getSharedDataInstance(); });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
}
} // namespace
