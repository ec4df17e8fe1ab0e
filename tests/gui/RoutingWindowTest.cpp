// The effects routing window: dragging a module sideways reorders the effects, the
// release writes the order into the processor, and an order read from a state that is
// not a permutation of the four effects is shown as the default without being used as
// an index.
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using ravo::test::dispatchMessagesUntil;
using ravo::test::OpenEditor;
using Order = std::array<int, 4>;

Order orderOf(const RavoProcessor& processor)
{
    const auto& order = processor.getModuleOrder();
    return {order.get(0), order.get(1), order.get(2), order.get(3)};
}

// Where a module of this slot rests in the window.
int restX(int slot)
{
    return slot * RoutingWindow::moduleWidth - 6;
}

// Waits until the dragged module's timer has seen where the module is now, as it would
// between two moves of a hand.
bool waitForDragTick(RoutingWindow::Module& module)
{
    return dispatchMessagesUntil([&module]
                                 { return module.slot == RoutingWindow::insertionPointAt(module.getX()); },
                                 ravo::test::hungTestLimitMs);
}

// Waits until no module is gliding.
bool waitForGlidesToEnd(RoutingWindow& routing)
{
    return dispatchMessagesUntil(
        [&routing]
        {
            for (int id = 0; id < 4; ++id)
                if (routing.getModule(id).animator.isAnimating())
                    return false;
            return true;
        },
        ravo::test::hungTestLimitMs);
}

class RoutingDrag : public ::testing::Test
{
protected:
    RoutingDrag()
    {
        open.processor.setPanelPage(2);
        open.window().updatePageVisibility();
        ravo::test::showOnDesktop(open.view());
    }

    RoutingWindow& routing() { return open.window().getRoutingWindow(); }

    // Presses on an empty part of the module's plate, drags it until its left edge is at
    // x and lets go there; the timer runs between the moves, as it would under a hand.
    void dragModuleTo(int effectId, int x)
    {
        auto& module = routing().getModule(effectId);
        const juce::Point<float> grip{200.0f, 140.0f};
        const auto start = routing().getLocalPoint(&module, grip);
        mouse.down(routing(), start);
        const float distance = static_cast<float>(x - module.getX());
        for (int step = 1; step <= 4; ++step)
        {
            mouse.dragTo(routing(),
                         start + juce::Point<float>(distance * static_cast<float>(step) / 4.0f, 0.0f));
            EXPECT_TRUE(waitForDragTick(module));
        }
        EXPECT_EQ(module.getX(), x);
        mouse.up(routing(), start + juce::Point<float>(distance, 0.0f));
    }

    // Lets the glides end.
    void settle() { EXPECT_TRUE(waitForGlidesToEnd(routing())); }

    OpenEditor open;
    ravo::test::SyntheticMouse mouse;
};

TEST(RoutingOrder, InsertionPointsRoundHalfwayBetweenSlots)
{
    struct Case
    {
        int x;
        int insertionPoint;
    };
    const Case cases[] = {
        {-115, 0},
        {-6, 0},
        {350, 2},
        {100, 0},
        {804, 4},
        // Just past half a slot left of slot 1, and exactly there.
        {113, 0},
        {114, 1},
        // One and a half slots to the right of slot 1 and one pixel short.
        {574, 3},
        {573, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoutingWindow::insertionPointAt(c.x), c.insertionPoint) << "x = " << c.x;
}

TEST_F(RoutingDrag, DroppingAModuleWritesTheNewOrder)
{
    struct Case
    {
        int effect;
        int x;
        Order order;
    };
    // From the default order each time: echo to x 350 goes behind the drive, the spring
    // to x 100 in front of all; dropping a module near its own slot changes nothing.
    const Case cases[] = {
        {0, 350, {1, 0, 2, 3}},           {3, 100, {3, 0, 1, 2}}, {1, restX(1) + 60, {0, 1, 2, 3}},
        {1, restX(2) - 10, {0, 1, 2, 3}}, {0, 804, {1, 2, 3, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.effect);
        open.processor.getModuleOrder().setAll(0, 1, 2, 3);
        routing().syncOrderFromProcessor();
        settle();
        // A new order is a change of the saved state that the host hears of, once; a drop
        // that keeps the order tells it nothing.
        ravo::test::StateEditCounter edits(open.processor);
        dragModuleTo(c.effect, c.x);
        EXPECT_EQ(orderOf(open.processor), c.order);
        EXPECT_EQ(edits.count, c.order == Order({0, 1, 2, 3}) ? 0 : 1);
        EXPECT_EQ(routing().getSlotToModule(), c.order);
        settle();
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(routing().getModule(c.order[static_cast<std::size_t>(slot)]).getX(), restX(slot));
    }
}

TEST_F(RoutingDrag, ClickingAModulesKnobTurnsTheKnobAndLeavesTheModule)
{
    auto* mix = [this]() -> vortel::VortelKnob*
    {
        for (auto* knob : open.window().getKnobList())
            if (knob->getParameter() == open.processor.getRavoParameters().echoMix)
                return knob;
        return nullptr;
    }();
    ASSERT_NE(mix, nullptr);
    const auto before = mix->getParameter()->getValue();
    const auto centre = mix->getLocalBounds().getCentre().toFloat();
    mouse.down(*mix, centre);
    mouse.dragTo(*mix, centre + juce::Point<float>(0.0f, -40.0f));
    mouse.up(*mix, centre + juce::Point<float>(0.0f, -40.0f));
    EXPECT_NE(mix->getParameter()->getValue(), before);
    EXPECT_EQ(routing().getModule(0).getX(), restX(0));
    EXPECT_EQ(orderOf(open.processor), (Order{0, 1, 2, 3}));
}

TEST(RoutingState, AnOrderThatIsNoPermutationShowsTheDefault)
{
    const Order broken[] = {{5, 5, -1, 300}, {0, 0, 1, 2}, {3, 2, 1, 4}};
    for (const auto& order : broken)
    {
        RavoProcessor source;
        for (int slot = 0; slot < 4; ++slot)
            source.getModuleOrder().set(slot, order[static_cast<std::size_t>(slot)]);
        const auto state = source.createStateXml();
        ASSERT_NE(state, nullptr);
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary(*state, bytes);

        OpenEditor open;
        open.processor.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
        ASSERT_EQ(orderOf(open.processor), order);
        open.processor.setPanelPage(2);
        open.editor.reset();
        open.editor.reset(dynamic_cast<RavoEditor*>(open.processor.createEditorIfNeeded()));
        ravo::test::showOnDesktop(open.view());
        auto& routing = open.window().getRoutingWindow();
        EXPECT_EQ(routing.getSlotToModule(), (Order{0, 1, 2, 3}));
        for (int id = 0; id < 4; ++id)
            EXPECT_EQ(routing.getModule(id).getX(), restX(id));

        // A preset sync with the same broken order neither moves nor rewrites anything.
        routing.syncOrderFromProcessor();
        EXPECT_EQ(orderOf(open.processor), order);

        // The first drop writes a real order.
        ravo::test::SyntheticMouse mouse;
        auto& echo = routing.getModule(0);
        const auto start = routing.getLocalPoint(&echo, juce::Point<float>{200.0f, 140.0f});
        mouse.down(routing, start);
        mouse.dragTo(routing, start + juce::Point<float>(178.0f, 0.0f));
        EXPECT_TRUE(waitForDragTick(echo));
        mouse.dragTo(routing, start + juce::Point<float>(356.0f, 0.0f));
        EXPECT_TRUE(waitForDragTick(echo));
        mouse.up(routing, start + juce::Point<float>(356.0f, 0.0f));
        EXPECT_EQ(orderOf(open.processor), (Order{1, 0, 2, 3}));
    }
}
} // namespace
