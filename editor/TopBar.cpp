// The top bar: the logo and title, the preset row in its frame and the notifications,
// options and power buttons at the right. The buttons' actions belong to the preset bar,
// the settings menu and the notifications; this places them in their z-order.
#include "base/EmbeddedResources.h"
#include "core/RavoProcessor.h"
#include "editor/MainPanelLayout.h"
#include "editor/RavoPluginWindow.h"
#include "gui/GuiConstants.h"

namespace
{
namespace L = ravo::layout;

// The icons' files, in the order of topBarIcons: each button's "on" picture, then its
// "off" picture.
const char* const topBarIconFiles[] = {
    "prev_on_2x.png",   "prev_off_2x.png",   "next_on_2x.png",   "next_off_2x.png",
    "save_on_2x.png",   "save_off_2x.png",   "delete_on_2x.png", "delete_off_2x.png",
    "random_on_2x.png", "random_off_2x.png", "bell_on_2x.png",   "bell_off_2x.png",
    "more_on_2x.png",   "more_off_2x.png",   "bypass_on_2x.png", "bypass_off_2x.png"};

// Indexes into the icon pairs: icon n has its "on" picture at topBarIcons[2n] and its "off"
// picture at [2n + 1], so this order must match topBarIconFiles. For example, saveIcon is 2, so
// its pictures are "save_on_2x.png" at 4 and "save_off_2x.png" at 5.
enum TopBarIcon
{
    previousIcon,
    nextIcon,
    saveIcon,
    deleteIcon,
    randomIcon,
    bellIcon,
    moreIcon,
    powerIcon
};

// Returns null when the file is not embedded, and also when its data cannot be made into a
// drawable, so every caller checks before using it.
std::unique_ptr<juce::Drawable> drawableFrom(const char* file)
{
    const auto resource = ravo::findEmbeddedResource(file);
    if (!resource.exists())
        return {};
    return juce::Drawable::createFromImageData(resource.data, static_cast<std::size_t>(resource.size));
}

// Sets both top-bar frames' colours the same way, with the lower outline at 70% opacity, then
// repaints so a rebuilt bar shows the colours at once.
void frameColours(vortel::VortelTopBox& frame)
{
    frame.fillColour = juce::Colour(vortel::colours::topBarFrameFill);
    frame.outlineColour = juce::Colour(vortel::colours::topBarFrameOutline);
    frame.lowerOutlineColour = juce::Colour(vortel::colours::frameLowerOutline).withAlpha(0.7f);
    frame.repaint();
}
} // namespace

// Fills each slot from the file at the same index in topBarIconFiles. A missing file leaves an
// empty image in its slot rather than stopping the load.
void RavoPluginWindow::loadWindowImages()
{
    for (std::size_t i = 0; i < topBarIcons.size(); ++i)
    {
        const auto resource = ravo::findEmbeddedResource(topBarIconFiles[i]);
        topBarIcons[i] =
            resource.exists()
                ? juce::ImageFileFormat::loadFrom(resource.data, static_cast<std::size_t>(resource.size))
                : juce::Image();
    }
}

// Runs again, before buildMainPanel, whenever brightness or contrast change, so the control lists
// are emptied first. The power button is then added again at the head of buttonList instead of
// appearing twice.
void RavoPluginWindow::buildTopBar()
{
    knobList.clear();
    buttonList.clear();
    boxList.clear();
    extraPageList.clear();
    wheelAreaList.clear();

    // Added first, so everything placed after it lies above it. It lets clicks pass so it never
    // takes a click itself.
    addAndMakeVisible(backgroundImage);
    backgroundImage.setImage(processor->getSharedData()->getImage(vortel::GuiImage::background));
    backgroundImage.setBounds(0, 0, designWidth, designHeight);
    backgroundImage.setInterceptsMouseClicks(false, false);

    logoDrawable = drawableFrom("quenlor-logo.svg");
    if (logoDrawable != nullptr)
    {
        addAndMakeVisible(*logoDrawable);
        logoDrawable->setTransformToFit(L::logoArea.toFloat(), juce::RectanglePlacement::centred);
        logoDrawable->replaceColour(juce::Colours::black, juce::Colour(vortel::colours::topBarDrawing));
    }
    titleDrawable = drawableFrom("ravo_title.svg");
    // Stays 0 when the title picture is missing. The logo button is then only 35 pixels wide.
    int titleWidth = 0;
    if (titleDrawable != nullptr)
    {
        addAndMakeVisible(*titleDrawable);
        titleDrawable->setTransformToFit(L::titleArea.toFloat(), juce::RectanglePlacement::xLeft);
        titleDrawable->replaceColour(juce::Colours::black, juce::Colour(vortel::colours::topBarDrawing));
        titleWidth = titleDrawable->getBoundsInParent().getWidth();
    }

    addAndMakeVisible(logoButton);
    // The clickable area spans the logo and the title: the title's fitted width plus 35, and 46
    // pixels high.
    logoButton.setBounds(0, 0, titleWidth + 35, 46);
    logoButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);

    // Added before the preset buttons and box so it lies behind them. It passes clicks through so
    // they reach those controls.
    addAndMakeVisible(presetBoxFrame);
    presetBoxFrame.setBounds(L::presetBoxFrameBounds);
    presetBoxFrame.setInterceptsMouseClicks(false, false);
    frameColours(presetBoxFrame);

    // Each icon button takes its off and on pictures from slots 2n + 1 and 2n, is placed at its
    // layout position and reports to controlBindings.
    auto iconButton = [this](vortel::VortelButton& button, int icon, const L::TopBarButtonLayout& entry)
    {
        addAndMakeVisible(button);
        const auto on = topBarIcons[static_cast<std::size_t>(icon * 2)];
        const auto off = topBarIcons[static_cast<std::size_t>(icon * 2 + 1)];
        button.setupImageButton(off, on, entry.position.x, entry.position.y, &controlBindings);
        button.setImageScale(2);
        button.setTooltip(entry.tooltip);
    };
    iconButton(prevButton, previousIcon, L::previousPresetButton);
    iconButton(nextButton, nextIcon, L::nextPresetButton);
    addAndMakeVisible(presetBox);
    presetBox.setBounds(L::presetBoxBounds);
    iconButton(saveButton, saveIcon, L::savePresetButton);
    iconButton(deleteButton, deleteIcon, L::deletePresetButton);
    iconButton(randomButton, randomIcon, L::randomButton);

    addAndMakeVisible(rightBoxFrame);
    rightBoxFrame.setBounds(L::rightBoxFrameBounds);
    rightBoxFrame.setInterceptsMouseClicks(false, false);
    frameColours(rightBoxFrame);

    iconButton(notificationsButton, bellIcon, L::notificationsButton);
    notificationsButton.setClickingTogglesState(true);
    addAndMakeVisible(notificationBadge);
    notificationBadge.setInterceptsMouseClicks(false, false);
    // Placed 12 pixels right of and 3 above the bell button's corner. It starts with the unread
    // count as it stands when the bar is built.
    notificationBadge.setTopLeftPosition(notificationsButton.getX() + 12, notificationsButton.getY() - 3);
    notificationBadge.setAmount(processor->getNotifications().getUnreadCount());
    // The notification window opens from a point near the bell, 19 right and 3 below its corner.
    notificationWindow.setAnchor(notificationsButton.getX() + 19, notificationsButton.getY() + 3);
    // Both actions run on the click, on the message thread, and belong to this window.
    notificationsButton.onClick = [this] { showNotifications(); };
    iconButton(optionsButton, moreIcon, L::optionsButton);
    optionsButton.onClick = [this] { showSettingsMenu(); };

    // The power button heads the button list; it has no lock menu, and being locked the
    // randomiser leaves it alone.
    buttonList.add(&powerButton);
    addAndMakeVisible(powerButton);
    // As with setupImageButton, the "off" picture is passed before the "on" picture.
    powerButton.attachParameter(processor->getRavoParameters().bypass, topBarIcons[powerIcon * 2 + 1],
                                topBarIcons[powerIcon * 2], L::powerButton.position.x,
                                L::powerButton.position.y);
    powerButton.addListener(&controlBindings);
    powerButton.lockMenuEnabled = false;
    // Locked with no lock menu, so the user cannot unlock it from the button.
    powerButton.locked = true;
    powerButton.setImageScale(2);
    powerButton.setTooltip(L::powerButton.tooltip);
    // Switching the power also silences the notes that were sounding.
    powerButton.onClick = [this] { processor->requestAllNotesOff(); };

    wirePresetBar();
    // Sets the logo button's action, so it must run after logoButton is placed above.
    buildLinksMenu();
}

void RavoPluginWindow::buildLinksMenu()
{
    // Each item opens one fixed page of the maker's in the default browser; nothing a
    // user or a preset writes reaches the address.
    struct Link
    {
        const char* text;
        const char* address;
        const char* icon;
    };
    // Built once. The site's item comes first, then a separator, then one item per service, in
    // this order.
    static constexpr Link site{"www.quenlor.com", "https://www.quenlor.com/", "quenlor-logo.svg"};
    static constexpr Link services[] = {
        {"Join our Discord server", "https://discord.gg/quenlor", "discord.svg"},
        {"Follow us on Instagram", "https://www.instagram.com/quenlor/", "instagram.svg"},
        {"Follow us on Bluesky", "https://bsky.app/profile/quenlor.com", "bluesky.svg"},
        {"Follow us on Facebook", "https://www.facebook.com/quenlor", "facebook.svg"},
        {"Watch us on Youtube", "https://www.youtube.com/@quenlor", "youtube.svg"},
    };

    auto addLink = [this](const Link& link)
    {
        juce::PopupMenu::Item item(link.text);
        // An item whose icon is missing or unreadable is still added, just without a picture.
        if (auto icon = drawableFrom(link.icon))
        {
            icon->replaceColour(juce::Colours::black, juce::Colour(vortel::colours::linksMenuIcon));
            item.setImage(std::move(icon));
        }
        // The URL is made when the menu is built and copied into the action, so a click only opens
        // it.
        const juce::URL address(link.address);
        item.setAction([address] { address.launchInDefaultBrowser(); });
        linksMenu.addItem(std::move(item));
    };

    // Cleared first so that rebuilding the top bar does not add every link a second time.
    linksMenu.clear();
    addLink(site);
    linksMenu.addSeparator();
    for (const auto& link : services)
        addLink(link);

    logoButton.onClick = [this]
    {
        // Opens asynchronously, downwards from the logo button, with 24-pixel items. The click
        // handler returns at once, and the chosen item's action runs later.
        linksMenu.showMenuAsync(
            juce::PopupMenu::Options()
                .withTargetComponent(&logoButton)
                .withStandardItemHeight(24)
                .withPreferredPopupDirection(juce::PopupMenu::Options::PopupDirection::downwards));
    };
}
