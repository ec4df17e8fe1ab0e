#include "editor/RavoPluginWindow.h"

#include "core/RavoProcessor.h"
#include "editor/RavoEditor.h"

namespace
{
constexpr juce::uint32 windowBackground = 0xff2c2c2d;
// The maker-wide switch for accelerated painting.
const char* const accelerateGuiKey = "QN-AccelerateGUI";
} // namespace

RavoPluginWindow::RavoPluginWindow(RavoProcessor* owner, RavoEditor* parentEditor)
    : routingWindow(*owner), processor(owner), editor(parentEditor), keyboard(owner->getKeyboardState())
{
    loadingOverlay.setAlwaysOnTop(true);
    textureOverlay.density = 0.03f;
    textureOverlay.setInterceptsMouseClicks(false, false);
    textureOverlay.setBufferedToImage(true);
    for (juce::Component* caption : std::initializer_list<juce::Component*>{
             &pwmCaption, &subOscCaption, &envelopeCaption, &pitchCaption, &modCaption, &octaveCaption,
             &monoLegatoCaption, &horizontalCaption, &extraSeparator})
    {
        caption->setInterceptsMouseClicks(false, false);
        caption->setBufferedToImage(true);
    }
    for (auto& area : clickAreas)
        area.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    random.setSeedRandomly();

    setLookAndFeel(&processor->getLookAndFeel());

    openGLContext.setRenderer(this);
    openGLContext.setMultisamplingEnabled(true);
    if (globalSettings.getGlobalBool(accelerateGuiKey, false))
        openGLContext.attachTo(*getTopLevelComponent());

    setSize(designWidth, designHeight);
    setOpaque(true);

    loadWindowImages();
    buildTopBar();
    buildMainPanel();

    addAndMakeVisible(textureOverlay);
    textureOverlay.setBounds(0, 45, designWidth, designHeight - 45);

    buildSettingsMenu();
    settingsMenu.setLookAndFeel(&processor->getLookAndFeel());
    linksMenu.setLookAndFeel(&processor->getLookAndFeel());
    startTimer(refreshTimer, VortelProcessor::editorRefreshPeriodMs);

    for (juce::Component* overlay :
         std::initializer_list<juce::Component*>{&aboutWindow, &notificationWindow, &loadingOverlay})
    {
        addChildComponent(*overlay);
        overlay->setBounds(0, 0, designWidth, designHeight);
    }
}

RavoPluginWindow::~RavoPluginWindow()
{
    setLookAndFeel(nullptr);
    settingsMenu.setLookAndFeel(nullptr);
    linksMenu.setLookAndFeel(nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
}

void RavoPluginWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(windowBackground));
}

void RavoPluginWindow::mouseDown(const juce::MouseEvent&) {}

void RavoPluginWindow::timerCallback(int timerId)
{
    if (timerId == refreshTimer)
    {
        for (auto* knob : knobList)
            knob->updateFromParameter();
        for (auto* button : buttonList)
            button->updateFromParameter();
        for (auto* box : boxList)
            box->updateFromParameter();
        refreshFromParameters(false);

        // The wheels show what MIDI and the levers wrote into the engine.
        const int page = processor->getPanelPage();
        if ((page == 0 || page == 1) && bendLever != nullptr && !bendLever->mouseIsDown)
        {
            bendLever->setValue((processor->getPitchBend() + 1.0f) * 0.5f, juce::dontSendNotification);
            bendLever->updateValueText();
        }
        if (page == 1 && modLever != nullptr && !modLever->mouseIsDown)
        {
            modLever->setValue(processor->getModWheel(), juce::dontSendNotification);
            modLever->updateValueText();
        }
        routingWindow.updateModuleStates();
        for (int id = 0; id < 4; ++id)
        {
            auto& module = routingWindow.getModule(id);
            if (module.enableParameter != nullptr)
                module.disabledLayer.setVisible(module.enableParameter->getValue() < 0.5f);
        }
    }
    else if (timerId == lockTimer)
    {
        applyLockList();
        stopTimer(lockTimer);
    }
}

void RavoPluginWindow::applyLockList()
{
    const auto locked = processor->getLockedParameters();
    auto isLocked = [&locked](const juce::RangedAudioParameter* parameter)
    { return parameter != nullptr && locked.contains(parameter->getName(50)); };
    for (auto* knob : knobList)
        if (isLocked(knob->getParameter()))
            knob->setLocked(true);
    for (auto* button : buttonList)
        if (isLocked(button->getParameter()))
        {
            if (button->lockMenuEnabled)
                button->setLocked(true);
            else
                button->locked = true;
        }
    for (auto* box : boxList)
        if (isLocked(box->getParameter()))
            box->setLocked(true);
}

void RavoPluginWindow::refreshFromParameters(bool)
{
    // The colouring of the label sets belongs to the refresh cycle; until the panel has
    // made its last label there is nothing to colour.
    if (!labelsBuilt)
        return;
}

// The listeners run on the message thread, where the controls live. A knob drag is one
// gesture; a click or a box change is a gesture of its own; the levers write the engine.
void RavoPluginWindow::sliderDragStarted(juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<vortel::VortelKnob*>(slider);
        knob != nullptr && knob->getParameter() != nullptr)
        knob->getParameter()->beginChangeGesture();
}

void RavoPluginWindow::sliderValueChanged(juce::Slider* slider)
{
    const auto value = static_cast<float>(slider->getValue());
    if (slider == bendLever)
        processor->setPitchBend(value * 2.0f - 1.0f);
    else if (slider == modLever)
        processor->setModWheel(value);
    else if (auto* knob = dynamic_cast<vortel::VortelKnob*>(slider);
             knob != nullptr && knob->getParameter() != nullptr)
        knob->getParameter()->setValueNotifyingHost(value);
}

void RavoPluginWindow::sliderDragEnded(juce::Slider* slider)
{
    if (slider == bendLever)
        processor->setPitchBend(0.0f);
    else if (auto* knob = dynamic_cast<vortel::VortelKnob*>(slider);
             knob != nullptr && knob->getParameter() != nullptr)
        knob->getParameter()->endChangeGesture();
}

void RavoPluginWindow::buttonClicked(juce::Button* button)
{
    if (auto* control = dynamic_cast<vortel::VortelButton*>(button);
        control != nullptr && control->getParameter() != nullptr)
    {
        auto* parameter = control->getParameter();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(control->getToggleState() ? 1.0f : 0.0f);
        parameter->endChangeGesture();
    }
}

void RavoPluginWindow::comboBoxChanged(juce::ComboBox* box)
{
    auto* control = dynamic_cast<vortel::VortelBox*>(box);
    if (control != nullptr && control->getParameter() != nullptr)
    {
        if (control->getSelectedId() == 0)
            return;
        auto* parameter = control->getParameter();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(control->getNormalisedValue());
        parameter->endChangeGesture();
    }
    for (auto* other : boxList)
        other->updateFromParameter();
}

void RavoPluginWindow::actionListenerCallback(const juce::String&) {}

void RavoPluginWindow::buildSettingsMenu() {}
