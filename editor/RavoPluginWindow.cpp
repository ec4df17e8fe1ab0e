/*
 * Builds the plugin's main window and tears it down. The constructor links the box bindings so
 * that one box's change refreshes every box, and it prepares the overlays and captions. It
 * attaches accelerated painting only when the global setting asks for it, sizes the window to the
 * design space and runs the image, top bar, panel and settings menu builders in that order. It
 * then starts the refresh timer and adds the hidden overlays last. The destructor detaches the
 * look-and-feel and closes any open popup menus.
 */
#include "editor/RavoPluginWindow.h"

#include "core/RavoProcessor.h"
#include "core/SettingsKeys.h"
#include "editor/RavoEditor.h"
#include "gui/GuiConstants.h"

// The owner pointer is dereferenced at once for the keyboard state, so it must not be null.
RavoPluginWindow::RavoPluginWindow(RavoProcessor* owner, RavoEditor* parentEditor)
    : routingWindow(*owner), processor(owner), editor(parentEditor), keyboard(owner->getKeyboardState())
{
    // A box choice also shows on the other boxes.
    controlBindings.onBoxChanged = [this]
    {
        for (auto* box : boxList)
            box->updateFromParameter();
    };
    loadingOverlay.setAlwaysOnTop(true);
    textureOverlay.density = 0.03f;
    // The grain lets clicks through to the controls beneath, and caching it to an image keeps it
    // from being redrawn on every repaint.
    textureOverlay.setInterceptsMouseClicks(false, false);
    textureOverlay.setBufferedToImage(true);
    for (juce::Component* caption : std::initializer_list<juce::Component*>{
             &pwmCaption, &subOscCaption, &envelopeCaption, &pitchCaption, &modCaption, &octaveCaption,
             &monoLegatoCaption, &horizontalCaption, &extraSeparator})
    {
        // Captions are decoration only: clicks pass through to the controls, and each caption is
        // drawn once into a cached image.
        caption->setInterceptsMouseClicks(false, false);
        caption->setBufferedToImage(true);
    }
    for (auto& area : clickAreas)
        area.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    random.setSeedRandomly();

    setLookAndFeel(&processor->getLookAndFeel());

    openGLContext.setRenderer(this);
    openGLContext.setMultisamplingEnabled(true);
    // Off unless the global setting is true. With no parent yet, the top-level component is this
    // window itself.
    if (globalSettings.getGlobalBool(vortel::makerSettingsKeys::accelerateGui, false))
        openGLContext.attachTo(*getTopLevelComponent());

    // Sized before the builders, which place everything in the 1200 x 625 design coordinates.
    setSize(designWidth, designHeight);
    setOpaque(true);

    loadWindowImages();
    buildTopBar();
    buildMainPanel();

    addAndMakeVisible(textureOverlay);
    // Starts 45 px down so the top bar stays uncovered: 625 - 45 = 580 px high.
    textureOverlay.setBounds(0, 45, designWidth, designHeight - 45);

    buildSettingsMenu();
    settingsMenu.setLookAndFeel(&processor->getLookAndFeel());
    linksMenu.setLookAndFeel(&processor->getLookAndFeel());
    startTimer(refreshTimer, VortelProcessor::editorRefreshPeriodMs);

    for (juce::Component* overlay :
         std::initializer_list<juce::Component*>{&aboutWindow, &notificationWindow, &loadingOverlay})
    {
        // Added last and hidden, so when shown they sit above the whole panel and cover all 1200 x
        // 625.
        addChildComponent(*overlay);
        overlay->setBounds(0, 0, designWidth, designHeight);
    }
}

RavoPluginWindow::~RavoPluginWindow()
{
    // Cleared while every member still exists, so no component is left pointing at the processor's
    // look-and-feel.
    setLookAndFeel(nullptr);
    settingsMenu.setLookAndFeel(nullptr);
    linksMenu.setLookAndFeel(nullptr);
    // Closes any popup still open from this window's menus before those menus are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
}

void RavoPluginWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(vortel::colours::windowBackground));
}
