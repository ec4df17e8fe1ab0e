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
    : processor(owner), editor(parentEditor)
{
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
    buildSettingsMenu();
    settingsMenu.setLookAndFeel(&processor->getLookAndFeel());
    linksMenu.setLookAndFeel(&processor->getLookAndFeel());
    startTimer(refreshTimer, VortelProcessor::editorRefreshPeriodMs);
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
    if (timerId == lockTimer)
        stopTimer(lockTimer);
}

void RavoPluginWindow::sliderValueChanged(juce::Slider*) {}
void RavoPluginWindow::sliderDragStarted(juce::Slider*) {}
void RavoPluginWindow::sliderDragEnded(juce::Slider*) {}
void RavoPluginWindow::buttonClicked(juce::Button*) {}
void RavoPluginWindow::comboBoxChanged(juce::ComboBox*) {}
void RavoPluginWindow::changeListenerCallback(juce::ChangeBroadcaster*) {}
void RavoPluginWindow::actionListenerCallback(const juce::String&) {}

void RavoPluginWindow::loadWindowImages() {}

void RavoPluginWindow::buildTopBar()
{
    addAndMakeVisible(backgroundImage);
    backgroundImage.setImage(processor->getSharedData()->getImage(vortel::GuiImage::background));
    backgroundImage.setBounds(0, 0, designWidth, designHeight);
    backgroundImage.setInterceptsMouseClicks(false, false);
}

void RavoPluginWindow::buildMainPanel() {}

void RavoPluginWindow::buildSettingsMenu() {}
