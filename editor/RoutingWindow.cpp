#include "editor/RoutingWindow.h"

#include "core/RavoProcessor.h"

RoutingWindow::Module::Module(const juce::String& moduleName, RoutingWindow& window) : owner(&window)
{
    setName(moduleName);
    panelImage.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(panelImage);
    disabledLayer.setInterceptsMouseClicks(false, false);
    disabledLayer.setAlwaysOnTop(true);
    addChildComponent(disabledLayer);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

RoutingWindow::Module::~Module()
{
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

RoutingWindow::RoutingWindow(RavoProcessor& owner) : processor(owner)
{
    setLookAndFeel(&owner.getLookAndFeel());
    const auto images = owner.getSharedData()->getImages();
    const vortel::GuiImage pictures[] = {vortel::GuiImage::echo, vortel::GuiImage::overdrive,
                                         vortel::GuiImage::phaser, vortel::GuiImage::spring};
    const auto& parameters = owner.getRavoParameters();
    juce::RangedAudioParameter* enables[] = {parameters.echoEnable, parameters.driveEnable,
                                             parameters.phaserEnable, parameters.springEnable};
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
    return *modules[static_cast<std::size_t>(juce::jlimit(0, 3, effectId))];
}

juce::Rectangle<int> RoutingWindow::boundsOfSlot(int slot) const
{
    return {slot * moduleWidth - 6, moduleTop, moduleWidth, moduleHeight};
}

void RoutingWindow::initModuleSlots()
{
    const auto order = processor.getModuleOrder().load();
    for (int i = 0; i < 4; ++i)
        if (order[static_cast<std::size_t>(i)] >= 0 && order[static_cast<std::size_t>(i)] < 4)
        {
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
        slotToModule[static_cast<std::size_t>(
            juce::jlimit(0, 3, modules[static_cast<std::size_t>(id)]->slot))] = id;
}

void RoutingWindow::layoutModules(bool writeBack, int durationMs)
{
    for (auto* module : modules)
        if (!module->dragging)
        {
            if (module->animator.isAnimating())
                module->animator.cancelAllAnimations(true);
            module->animator.animateComponent(module, boundsOfSlot(module->slot), 1.0f, durationMs, true, 1.0,
                                              1.0);
        }
    for (int id = 0; id < 4; ++id)
        slotToModule[static_cast<std::size_t>(
            juce::jlimit(0, 3, modules[static_cast<std::size_t>(id)]->slot))] = id;
    if (writeBack)
        for (int id = 0; id < 4; ++id)
            processor.getModuleOrder().set(modules[static_cast<std::size_t>(id)]->slot, id);
}

void RoutingWindow::syncOrderFromProcessor()
{
    for (auto* module : modules)
        if (module->dragging)
            return;
    const auto order = processor.getModuleOrder().load();
    bool same = true;
    for (int i = 0; i < 4; ++i)
        same = same && order[static_cast<std::size_t>(i)] == slotToModule[static_cast<std::size_t>(i)];
    if (same)
        return;
    for (int i = 0; i < 4; ++i)
        if (order[static_cast<std::size_t>(i)] >= 0 && order[static_cast<std::size_t>(i)] < 4)
        {
            auto& module = *modules[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
            module.slot = module.dragStartSlot = i;
        }
    layoutModules(true, 100);
}

void RoutingWindow::updateModuleStates()
{
    for (auto* module : modules)
        if (module->enableParameter != nullptr)
        {
            const bool on = module->enableParameter->getValue() != 0.0f;
            if (on != module->enabledState)
            {
                module->enabledState = on;
                module->repaint();
            }
        }
}
