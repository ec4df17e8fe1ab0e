#include "standalone/VortelStandaloneFilterWindow.h"

#include "standalone/MainContentComponent.h"

#include <algorithm>

namespace vortel
{
namespace
{
constexpr int noPosition = -100;

// The "Options" button sits in the title bar; with the native title bar that area has no
// height, and the editor's own settings menu opens the audio settings instead.
constexpr int optionsButtonX = 8;
constexpr int optionsButtonY = 6;
constexpr int optionsButtonWidth = 60;
constexpr int optionsButtonInset = 8;
} // namespace

VortelStandaloneFilterWindow::VortelStandaloneFilterWindow(const juce::String& title,
                                                           juce::Colour backgroundColour,
                                                           juce::PropertySet* settings)
    : juce::DocumentWindow(title, backgroundColour,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar(true);
    setConstrainer(&decoratorConstrainer);
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                               false);

    juce::Component::addAndMakeVisible(optionsButton);
    optionsButton.addListener(this);
    optionsButton.setTriggeredOnMouseDown(true);

    pluginHolder = std::make_unique<VortelStandalonePluginHolder>(settings);
    updateContent();
    placeAtSavedPosition();

    if (auto* processor = pluginHolder->processor.get())
        if (auto* editor = processor->getActiveEditor())
            setResizable(editor->isResizable(), false);
}

VortelStandaloneFilterWindow::~VortelStandaloneFilterWindow()
{
    if (auto* settings = pluginHolder->settings)
    {
        settings->setValue("windowX", getX());
        settings->setValue("windowY", getY());
    }

    pluginHolder->stopPlaying();
    decoratorConstrainer.setMainContentComponent(nullptr);
    clearContentComponent();
    pluginHolder = nullptr;
}

void VortelStandaloneFilterWindow::placeAtSavedPosition()
{
    const auto width = getWidth();
    const auto height = getHeight();
    auto* settings = pluginHolder->settings;
    auto x = settings != nullptr ? settings->getIntValue("windowX", noPosition) : noPosition;
    auto y = settings != nullptr ? settings->getIntValue("windowY", noPosition) : noPosition;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (x != noPosition && y != noPosition)
    {
        if (const auto* display = displays.getDisplayForRect({x, y, width, height}))
        {
            const auto area = display->userArea;
            x = juce::jlimit(area.getX(), std::max(area.getX(), area.getRight() - width), x);
            y = juce::jlimit(area.getY(), std::max(area.getY(), area.getBottom() - height), y);
        }
    }
    else if (const auto* display = displays.getPrimaryDisplay())
    {
        const auto area = display->userArea;
        x = area.getX() + area.getWidth() / 2 - width / 2;
        y = area.getY() + area.getHeight() / 2 - height / 2;
    }

    setBoundsConstrained({x, y, width, height});
}

void VortelStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds(optionsButtonX, optionsButtonY, optionsButtonWidth,
                            std::max(0, getTitleBarHeight() - optionsButtonInset));
}

void VortelStandaloneFilterWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void VortelStandaloneFilterWindow::showAudioSettingsDialog()
{
    pluginHolder->showAudioSettingsDialog();
}

juce::PopupMenu VortelStandaloneFilterWindow::buildOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem(audioSettingsItem, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem(saveStateItem, "Save current state...");
    menu.addItem(loadStateItem, "Load a saved state...");
    menu.addSeparator();
    menu.addItem(resetItem, "Reset to default state");
    return menu;
}

void VortelStandaloneFilterWindow::buttonClicked(juce::Button*)
{
    juce::Component::SafePointer<VortelStandaloneFilterWindow> safeThis(this);
    buildOptionsMenu().showMenuAsync(juce::PopupMenu::Options(),
                                     [safeThis](int result)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->handleMenuResult(result);
                                     });
}

void VortelStandaloneFilterWindow::handleMenuResult(int result)
{
    switch (result)
    {
    case audioSettingsItem:
        pluginHolder->showAudioSettingsDialog();
        break;
    case saveStateItem:
        pluginHolder->askUserToSaveState();
        break;
    case loadStateItem:
        pluginHolder->askUserToLoadState();
        break;
    case resetItem:
        resetToDefaultState();
        break;
    default:
        break;
    }
}

void VortelStandaloneFilterWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    decoratorConstrainer.setMainContentComponent(nullptr);
    clearContentComponent();
    pluginHolder->deletePlugin();

    if (auto* settings = pluginHolder->settings)
        settings->removeValue("filterState");

    pluginHolder->createPlugin();
    updateContent();
    pluginHolder->startPlaying();
}

void VortelStandaloneFilterWindow::updateContent()
{
    auto* content = new MainContentComponent(*this);
    decoratorConstrainer.setMainContentComponent(content);
    setContentOwned(content, true);
}

//==============================================================================
void VortelStandaloneFilterWindow::DecoratorConstrainer::checkBounds(
    juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom,
    bool isStretchingRight)
{
    auto* editor = contentComponent != nullptr ? contentComponent->getEditor() : nullptr;
    auto* decorated = editor != nullptr ? editor->getConstrainer() : nullptr;
    if (decorated == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                      isStretchingLeft, isStretchingBottom,
                                                      isStretchingRight);
        return;
    }

    juce::BorderSize<int> frame;
    if (window.isOnDesktop())
        if (auto* peer = window.getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                frame = *size;

    const auto content = window.getContentComponentBorder();
    const juce::BorderSize<int> border{frame.getTop() + content.getTop(), frame.getLeft() + content.getLeft(),
                                       frame.getBottom() + content.getBottom(),
                                       frame.getRight() + content.getRight()};

    const auto requestedPosition = bounds.getPosition();
    auto inner = border.subtractedFrom(bounds);
    const auto previousInner = border.subtractedFrom(previousBounds);
    decorated->checkBounds(inner, previousInner, limits, isStretchingTop, isStretchingLeft,
                           isStretchingBottom, isStretchingRight);
    bounds = border.addedTo(inner).withPosition(requestedPosition);

    if (isStretchingTop && !isStretchingBottom)
        bounds.setY(previousBounds.getBottom() - bounds.getHeight());
    else if (isStretchingBottom && !isStretchingTop)
        bounds.setY(previousBounds.getY());

    if (isStretchingLeft && !isStretchingRight)
        bounds.setX(previousBounds.getRight() - bounds.getWidth());
    else if (isStretchingRight && !isStretchingLeft)
        bounds.setX(previousBounds.getX());
}
} // namespace vortel
