/*
 * Keeps the four effect modules in a row whose left-to-right slots mirror the processor's module
 * order. A pressed module is dragged sideways within limits, and its timer works out an insertion
 * point from its x position. Each drag step moves the other modules to make room, without storing
 * the order. The release stores the order and tells the host if it changed. modules[id]->slot and
 * slotToModule are inverse maps and must be updated together. syncOrderFromProcessor pulls the
 * order back after a preset load, but never during a drag.
 */
#include "editor/RoutingWindow.h"

#include "core/RavoProcessor.h"

#include <cmath>

namespace
{
// Every 30 ms the dragged module repaints and takes a new insertion point from its x.
constexpr int dragTimerMs = 30;
constexpr int glideMs = 90;
constexpr int presetGlideMs = 100;
// How far a module may be dragged past either edge of the window.
constexpr int dragOverhang = 115;
// Shown whenever the processor's order is not a permutation of 0 to 3.
constexpr std::array<int, 4> defaultOrder{0, 1, 2, 3};
} // namespace

RoutingWindow::Module::Module(const juce::String& moduleName, RoutingWindow& window) : owner(&window)
{
    setName(moduleName);
    panelImage.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(panelImage);
    disabledLayer.setInterceptsMouseClicks(false, false);
    disabledLayer.setAlwaysOnTop(true);
    // Added hidden and kept above the panel picture.
    addChildComponent(disabledLayer);
    setMouseCursor(window.dragCursor);
}

RoutingWindow::Module::~Module()
{
    // Stops the drag timer so that no tick reaches a module that is being destroyed.
    stopTimer();
}

void RoutingWindow::Module::resized()
{
    panelImage.setBounds(0, 0, 240, 145);
    disabledLayer.setBounds(14, 15, 214, 124);
}

void RoutingWindow::Module::DisabledLayer::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff555555).withAlpha(0.35f));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 10.0f);
}

bool RoutingWindow::Module::ctrlHeld()
{
    // While Command, or Ctrl off the Mac, is held, the module ignores press, drag and release.
    return juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown();
}

// Message thread: the mouse handlers and the timer of the dragged module.
void RoutingWindow::Module::mouseDown(const juce::MouseEvent& event)
{
    if (ctrlHeld())
        return;
    dragger.startDraggingComponent(this, event);
    // Raised above the other modules so it slides over them.
    toFront(true);
    dragging = true;
    repaint();
    startTimer(dragTimerMs);
}

void RoutingWindow::Module::timerCallback()
{
    repaint();
    slot = insertionPointAt(getX());
}

void RoutingWindow::Module::mouseDrag(const juce::MouseEvent& event)
{
    if (ctrlHeld())
        return;
    dragger.dragComponent(this, event, nullptr);
    const int maxX = owner->getWidth() - dragOverhang;
    // Only x is limited: with a window 920 wide, x stays within -115 to 805.
    setTopLeftPosition(juce::jmax(-dragOverhang, juce::jmin(getX(), maxX)), top);
    dragging = true;
    // The others make room live, but the order is stored only on release.
    owner->moveModuleToSlot(this, false);
}

void RoutingWindow::Module::mouseUp(const juce::MouseEvent&)
{
    if (ctrlHeld())
        return;
    stopTimer();
    dragging = false;
    // The final position decides the slot, and this time the order is written back.
    slot = insertionPointAt(getX());
    owner->moveModuleToSlot(this, true);
}

RoutingWindow::RoutingWindow(RavoProcessor& owner) : processor(owner)
{
    setLookAndFeel(&owner.getLookAndFeel());
    const auto images = owner.getSharedData()->getImages();
    const vortel::GuiImage pictures[] = {vortel::GuiImage::echo, vortel::GuiImage::overdrive,
                                         vortel::GuiImage::phaser, vortel::GuiImage::spring};
    const auto& parameters = owner.getRavoParameters();
    juce::RangedAudioParameter* enables[] = {parameters.echoEnable, parameters.driveEnable,
                                             parameters.phaserEnable, parameters.springEnable};
    // Index i pairs effect id i with its enable parameter and picture: 0 echo, 1 drive, 2 phaser,
    // 3 spring.
    for (int id = 0; id < 4; ++id)
    {
        auto& module = *modules[static_cast<std::size_t>(id)];
        addAndMakeVisible(module);
        module.slot = module.dragStartSlot = id;
        module.enableParameter = enables[id];
        module.panelImage.setImage((*images)[pictures[id]]);
    }
    updateModuleStates();
    initModuleSlots();
}

RoutingWindow::~RoutingWindow()
{
    setLookAndFeel(nullptr);
}

RoutingWindow::Module& RoutingWindow::getModule(int effectId)
{
    // Out-of-range ids are clamped: -1 gives echo and 7 gives spring.
    return *modules[static_cast<std::size_t>(juce::jlimit(0, 3, effectId))];
}

juce::Rectangle<int> RoutingWindow::boundsOfSlot(int slot) const
{
    // Slot k starts at k * 230 - 6, so slot 0 is at -6 and slot 3 at 684.
    return {slot * moduleWidth - 6, moduleTop, moduleWidth, moduleHeight};
}

bool RoutingWindow::isPermutation(const std::array<int, 4>& order) noexcept
{
    std::array<bool, 4> seen{};
    for (const int id : order)
    {
        // Rejects ids outside 0 to 3 and repeats; {0, 1, 1, 3} fails at the third entry.
        if (id < 0 || id > 3 || seen[static_cast<std::size_t>(id)])
            return false;
        seen[static_cast<std::size_t>(id)] = true;
    }
    return true;
}

int RoutingWindow::insertionPointAt(int x) noexcept
{
    const float position = static_cast<float>(x + 1) / static_cast<float>(moduleWidth);
    // There are five insertion points for four slots: x = 100 gives 101/230 ≈ 0.44, which rounds
    // to 0; x = 120 gives 1; x = 805 gives about 3.50, which rounds to 4, the end of the row.
    return juce::jlimit(0, 4, static_cast<int>(std::round(position)));
}

std::array<int, 4> RoutingWindow::usableOrder(bool& valid) const
{
    const auto order = processor.getModuleOrder().load();
    valid = isPermutation(order);
    return valid ? order : defaultOrder;
}

void RoutingWindow::initModuleSlots()
{
    bool valid = false;
    const auto order = usableOrder(valid);
    for (int i = 0; i < 4; ++i)
    {
        // order[i] is the effect id that sits in slot i.
        auto& module = *modules[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        module.slot = module.dragStartSlot = i;
    }
    for (auto* module : modules)
    {
        if (!module->dragging)
            module->animator.cancelAllAnimations(true);
        module->setBounds(boundsOfSlot(module->slot));
    }
    for (int id = 0; id < 4; ++id)
        slotToModule[static_cast<std::size_t>(modules[static_cast<std::size_t>(id)]->slot)] = id;
}

void RoutingWindow::layoutModules(bool writeBack, int durationMs)
{
    for (auto* module : modules)
        if (!module->dragging)
        {
            // A running glide is finished at its end point before the new one starts from there.
            if (module->animator.isAnimating())
                module->animator.cancelAllAnimations(true);
            module->animator.animateComponent(module, boundsOfSlot(module->slot), 1.0f, durationMs, true, 1.0,
                                              1.0);
        }
    // A dragged module's slot is kept inside 0 to 3 by moveModuleToSlot; the limit guards
    // the table against a caller that lays out between a timer tick and the next move.
    for (int id = 0; id < 4; ++id)
        slotToModule[static_cast<std::size_t>(
            juce::jlimit(0, 3, modules[static_cast<std::size_t>(id)]->slot))] = id;
    if (writeBack)
    {
        auto& order = processor.getModuleOrder();
        const auto saved = [&order] {
            return std::array<int, 4>{order.get(0), order.get(1), order.get(2), order.get(3)};
        };
        const auto before = saved();
        for (int id = 0; id < 4; ++id)
            order.set(modules[static_cast<std::size_t>(id)]->slot, id);
        // A new order is a change of the saved state, which the host hears of.
        if (saved() != before)
            processor.announceStateEdit();
    }
}

void RoutingWindow::moveModuleToSlot(Module* m, bool writeBack)
{
    // Every running glide is cut short first, so the slot table matches where the modules stand.
    for (auto* module : modules)
        if (module->animator.isAnimating())
            module->animator.cancelAllAnimations(true);

    // Insertion point k in front of slot k; k = c and k = c + 1 leave the module where
    // it was, and it glides back.
    if (m != nullptr && m->slot != m->dragStartSlot)
    {
        const int k = juce::jlimit(0, 4, m->slot);
        const int c = juce::jlimit(0, 3, m->dragStartSlot);
        if (k < c)
        {
            for (int j = k; j <= c - 1; ++j)
            {
                auto& other = *modules[static_cast<std::size_t>(slotToModule[static_cast<std::size_t>(j)])];
                other.slot = other.dragStartSlot = j + 1;
            }
            m->slot = k;
        }
        else if (k > c)
        {
            // Its old slot is freed, so insertion point k becomes slot k - 1.
            m->slot = m->dragStartSlot = k - 1;
            for (int j = k - 1; j >= c + 1; --j)
            {
                auto& other = *modules[static_cast<std::size_t>(slotToModule[static_cast<std::size_t>(j)])];
                other.slot = other.dragStartSlot = j - 1;
            }
        }
        // Later steps of the same drag measure from the new slot, so repeated calls with an
        // unchanged slot do nothing.
        m->dragStartSlot = m->slot;
    }
    // layoutModules skips the dragged module, so it stays under the mouse.
    layoutModules(writeBack, glideMs);
}

void RoutingWindow::syncOrderFromProcessor()
{
    for (auto* module : modules)
        if (module->dragging)
            return;
    bool valid = false;
    const auto order = usableOrder(valid);
    if (order == slotToModule)
        return;
    for (int i = 0; i < 4; ++i)
    {
        auto& module = *modules[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        module.slot = module.dragStartSlot = i;
    }
    // An order that is no permutation is shown as the default but left in the processor:
    // the sound keeps what the state asked for until the user moves a module.
    layoutModules(valid, presetGlideMs);
}

void RoutingWindow::updateModuleStates()
{
    for (auto* module : modules)
        if (module->enableParameter != nullptr)
        {
            // Any nonzero normalised value counts as on, and the module is repainted only when its
            // state changes.
            const bool on = module->enableParameter->getValue() != 0.0f;
            if (on != module->enabledState)
            {
                module->enabledState = on;
                module->repaint();
            }
        }
}
