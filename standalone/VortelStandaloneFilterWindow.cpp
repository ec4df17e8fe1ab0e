/*
 * Builds the standalone main window: a framework-drawn title bar carrying an Options button, a
 * MainContentComponent as content, and a constrainer that lets the editor's own constrainer size
 * the area inside the window's decoration while keeping the whole window on the display's user
 * area. At construction the window is placed at the saved position, or centred on the primary
 * display. For a short time after it first shows, it is put back there when the window manager
 * reports another position. Its position is written to the settings on destruction. Options menu
 * choices go to the plugin holder, and reset rebuilds the plugin and its content.
 */
#include "standalone/VortelStandaloneFilterWindow.h"

#include "standalone/MainContentComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vortel
{
namespace
{
// Default for a missing windowX or windowY setting; if either coordinate equals it, the window is
// centred instead of restored.
constexpr int noPosition = -100;

// The "Options" button sits at the left of the framework's title bar.
constexpr int optionsButtonX = 8;
constexpr int optionsButtonY = 6;
constexpr int optionsButtonWidth = 60;
// The button's height is the title bar height less this inset, clamped at 0.
constexpr int optionsButtonInset = 8;

// How long after it first shows the window is held where it was placed.
constexpr juce::uint32 placementHoldMs = 3000;
} // namespace

VortelStandaloneFilterWindow::VortelStandaloneFilterWindow(const juce::String& title,
                                                           juce::Colour backgroundColour,
                                                           juce::PropertySet* settings)
    : juce::DocumentWindow(title, backgroundColour,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false)
{
    // The framework's own title bar, not the native one: the native bar has no room for the
    // "Options" button, and its frame, which the window manager adds around the window
    // after it is placed, would shift the saved position at every start.
    setUsingNativeTitleBar(false);
    // From here on, every constrained resize or placement of the window passes through
    // DecoratorConstrainer::checkBounds.
    setConstrainer(&decoratorConstrainer);
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                               false);

    // A child of the window itself rather than of the content, so it is laid over the title bar by
    // resized().
    juce::Component::addAndMakeVisible(optionsButton);
    optionsButton.addListener(this);
    // The menu opens on the press, not on release.
    optionsButton.setTriggeredOnMouseDown(true);

    // Must exist before updateContent and before placeAtSavedPosition, which reads the holder's
    // settings.
    pluginHolder = std::make_unique<VortelStandalonePluginHolder>(settings);
    updateContent();

    // False selects the border resizer rather than a corner resizer; without an editor the window
    // keeps its default resizability.
    if (auto* processor = pluginHolder->processor.get())
        if (auto* editor = processor->getActiveEditor())
            setResizable(editor->isResizable(), false);

    // Runs after the content is set, so the width and height used for placement are already the
    // content's size plus the decoration.
    placeAtSavedPosition();

    // Only now on the desktop: changing the title bar, the constrainer or the resizing
    // brings a desktop window to the front, which shows it, empty and at its first size.
    addToDesktop();
}

VortelStandaloneFilterWindow::~VortelStandaloneFilterWindow()
{
    // The holder's settings may be null, in which case the position is simply not saved.
    if (auto* settings = pluginHolder->settings)
    {
        settings->setValue("windowX", getX());
        settings->setValue("windowY", getY());
    }

    // Audio stops first. The constrainer is given null before the content is cleared, so
    // checkBounds never reaches a deleted content component. The holder goes last, after the
    // content that was built from this window.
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
    // Example: a user area spanning x 0 to 1920, a width of 800 and a saved x of 1500 give x =
    // 1120. The std::max keeps a window wider than the area at the area's left edge.
    if (x != noPosition && y != noPosition)
    {
        // If no display matches the saved rectangle, the saved coordinates are used without
        // clamping.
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
        // Example: a 1920x1080 area at the origin and an 800x600 window give x = 560 and y = 240.
        x = area.getX() + area.getWidth() / 2 - width / 2;
        y = area.getY() + area.getHeight() / 2 - height / 2;
    }

    // Goes through the constrainer with no edge stretched, so the window is also kept on the user
    // area as a whole.
    setBoundsConstrained({x, y, width, height});
    // The position actually reached, which moved() restores during the hold.
    placedAt = getPosition();
}

void VortelStandaloneFilterWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    // A value of 0 means "not yet shown", so the hold starts only at the first showing and is
    // never restarted.
    if (isShowing() && placementHeldUntilMs == 0)
        placementHeldUntilMs = juce::Time::getMillisecondCounter() + placementHoldMs;
}

void VortelStandaloneFilterWindow::moved()
{
    juce::DocumentWindow::moved();

    // While the window is being mapped, a window manager may report a position it has not
    // yet applied, and the window would stay there. Until the user first touches the
    // window, shortly after it appears, it is put back where it was placed.
    if (placementHeldUntilMs == 0 || juce::Time::getMillisecondCounter() > placementHeldUntilMs ||
        getPosition() == placedAt || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    // Restoring later, on the message loop, rather than inside moved(). The SafePointer covers a
    // window deleted before the call runs, and the position is checked again at that time.
    juce::Component::SafePointer<VortelStandaloneFilterWindow> safeThis(this);
    juce::MessageManager::callAsync(
        [safeThis]
        {
            if (safeThis != nullptr && safeThis->getPosition() != safeThis->placedAt)
                safeThis->setTopLeftPosition(safeThis->placedAt);
        });
}

void VortelStandaloneFilterWindow::mouseDown(const juce::MouseEvent& event)
{
    // Sets a time already past, which ends the hold for good, since visibilityChanged only starts
    // it from 0.
    placementHeldUntilMs = 1;
    juce::DocumentWindow::mouseDown(event);
}

juce::BorderSize<int> VortelStandaloneFilterWindow::getDecorationBorder()
{
    // The native frame counts only while on the desktop and when the peer reports one; otherwise
    // it is zero. The content border, meaning the title bar and resize border, is added on each
    // side.
    juce::BorderSize<int> frame;
    if (isOnDesktop())
        if (auto* peer = getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                frame = *size;

    const auto content = getContentComponentBorder();
    return {frame.getTop() + content.getTop(), frame.getLeft() + content.getLeft(),
            frame.getBottom() + content.getBottom(), frame.getRight() + content.getRight()};
}

juce::Point<int> VortelStandaloneFilterWindow::getRoomForContent()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect(getBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};

    // From the window's top-left corner to the far edges of the user area: the content
    // grows to the right and downwards.
    const auto area = display->userArea;
    const auto border = getDecorationBorder();
    const auto left = juce::jlimit(area.getX(), area.getRight(), getX());
    const auto top = juce::jlimit(area.getY(), area.getBottom(), getY());
    // The corner is clamped into the area first. Example: an area 1920 wide, x = 100 and a border
    // with left plus right of 8 leave 1812 pixels for content width.
    return {area.getRight() - left - border.getLeftAndRight(),
            area.getBottom() - top - border.getTopAndBottom()};
}

juce::Rectangle<int> VortelStandaloneFilterWindow::fitWithin(juce::Rectangle<int> bounds,
                                                             juce::Point<int> room,
                                                             const juce::ComponentBoundsConstrainer& limits)
{
    // Bounds that already fit are returned as they are, without reapplying the aspect ratio.
    if (bounds.getWidth() <= room.x && bounds.getHeight() <= room.y)
        return bounds;

    auto width = std::min(bounds.getWidth(), room.x);
    auto height = std::min(bounds.getHeight(), room.y);
    if (const auto aspect = limits.getFixedAspectRatio(); aspect > 0.0)
    {
        width = std::min(width, static_cast<int>(std::floor(height * aspect)));
        // Example: 1000x800 bounds, a room of 900x700 and an aspect of 1.25 give a width of
        // min(900, floor(875)) = 875 and a height of round(875/1.25) = 700.
        height = juce::roundToInt(width / aspect);
    }

    // A display smaller than the smallest size leaves the smallest size.
    if (width < limits.getMinimumWidth() || height < limits.getMinimumHeight())
        return bounds.withSize(limits.getMinimumWidth(), limits.getMinimumHeight());
    // Only the size changes here; the position stays that of the bounds passed in.
    return bounds.withSize(width, height);
}

void VortelStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds(optionsButtonX, optionsButtonY, optionsButtonWidth,
                            std::max(0, getTitleBarHeight() - optionsButtonInset));
}

void VortelStandaloneFilterWindow::closeButtonPressed()
{
    // The plugin state is saved before the application is asked to quit.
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
    // A dismissed menu reports 0, which handleMenuResult ignores through its default branch.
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
    // The menu returns asynchronously, possibly after the window has been deleted.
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
    // The same teardown order as the destructor: audio stops, the constrainer drops the content,
    // and the content goes before the plugin is deleted. The stored "filterState" is removed
    // before the new plugin is created, and audio restarts only once the new content is in place.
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
    // The constrainer is pointed at the new content before the window takes ownership of it, so
    // that both refer to the same content.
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
    // Without content, an editor or an editor constrainer, the base behaviour applies with the
    // window's own limits.
    if (decorated == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                      isStretchingLeft, isStretchingBottom,
                                                      isStretchingRight);
        return;
    }

    const auto border = window.getDecorationBorder();

    const auto requestedPosition = bounds.getPosition();
    // The editor's constrainer works on the area inside the decoration, so the border is removed
    // here and added back once it has run.
    auto inner = border.subtractedFrom(bounds);
    const auto previousInner = border.subtractedFrom(previousBounds);
    decorated->checkBounds(inner, previousInner, limits, isStretchingTop, isStretchingLeft,
                           isStretchingBottom, isStretchingRight);

    // The whole window stays inside the display's user area: a dragged edge stops at the
    // area's edge, and a window placed or restored larger than the area is made smaller,
    // keeping the editor's aspect ratio.
    if (!limits.isEmpty())
    {
        const auto innerLimits = border.subtractedFrom(limits);
        // The room depends on which edge is dragged. Example: when dragging the left edge with a
        // previous inner right of 1500 and an inner limit starting at x 0, roomX is 1500, measured
        // back from the fixed right edge.
        const auto roomX =
            isStretchingLeft && !isStretchingRight   ? previousInner.getRight() - innerLimits.getX()
            : isStretchingRight && !isStretchingLeft ? innerLimits.getRight() - previousInner.getX()
                                                     : innerLimits.getWidth();
        const auto roomY =
            isStretchingTop && !isStretchingBottom   ? previousInner.getBottom() - innerLimits.getY()
            : isStretchingBottom && !isStretchingTop ? innerLimits.getBottom() - previousInner.getY()
                                                     : innerLimits.getHeight();
        inner = fitWithin(inner, {roomX, roomY}, *decorated);
    }
    // The requested position is restored, because the editor's constrainer may have moved the
    // inner rectangle. The anchoring below then corrects it for a dragged edge.
    bounds = border.addedTo(inner).withPosition(requestedPosition);

    // A window that is moved or placed, not resized, is kept on the area as a whole.
    if (!limits.isEmpty() && !isStretchingTop && !isStretchingLeft && !isStretchingBottom &&
        !isStretchingRight)
        bounds.setPosition(
            juce::jlimit(limits.getX(), std::max(limits.getX(), limits.getRight() - bounds.getWidth()),
                         bounds.getX()),
            juce::jlimit(limits.getY(), std::max(limits.getY(), limits.getBottom() - bounds.getHeight()),
                         bounds.getY()));

    // The opposite edge stays fixed. Example: a previous bottom of 900 and a new height of 600,
    // with the top edge dragged, give y = 300.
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
