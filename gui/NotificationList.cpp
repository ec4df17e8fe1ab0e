/*
 * Builds the notification list's rows and their behaviour. addEntry stacks each new row one
 * rowHeight below the previous one, grows the list to fit, and clears the previous row's isLast
 * flag so that row draws a separator. Each row renders its title and text as an attributed string
 * and picks its icon from substrings of the id. A click on a row passes its link up to the
 * openLink hook of the NotificationList found among its parents. Hovering only switches the
 * painted highlight on and off.
 */
#include "gui/NotificationList.h"

#include "base/EmbeddedResources.h"

namespace vortel
{
namespace
{
// Ids that contain these texts get the download arrow and the face; others the newspaper.
const char* const downloadMarker = "update";
const char* const faceMarker = "info";

const juce::Colour rowInk{0xff202020};
constexpr float textFontHeight = 14.0f;
constexpr float hoverCorner = 7.0f;
constexpr juce::uint8 hoverAlpha = 242;

// A link counts only when it is non-empty and is not "#"; the comparison ignores case.
bool opensSomething(const juce::String& link)
{
    return link.isNotEmpty() && !link.equalsIgnoreCase("#");
}

// The download marker is tested first, so an id containing both markers, such as "update-info",
// gets the download icon.
std::unique_ptr<juce::Drawable> iconFor(const juce::String& id)
{
    const char* name = id.contains(downloadMarker) ? "download.svg"
                       : id.contains(faceMarker)   ? "face.svg"
                                                   : "newspaper.svg";
    const auto resource = ravo::findEmbeddedResource(name);
    if (!resource.exists())
        return {};
    return juce::Drawable::createFromImageData(resource.data, static_cast<size_t>(resource.size));
}
} // namespace

void NotificationList::NotificationEntry::setContent(const juce::String& title, const juce::String& text,
                                                     const juce::String& newLink, const juce::String& id)
{
    // Resetting the string first lets setContent run again on a row without appending to its old
    // text.
    content = {};
    content.append(title + "\n",
                   juce::Font(juce::Font::getDefaultSansSerifFontName(), "Bold", textFontHeight));
    content.append(text + "\n", juce::Font(textFontHeight));
    content.setColour(rowInk);
    content.setJustification(juce::Justification::left);
    content.setWordWrap(juce::AttributedString::byWord);

    link = newLink;
    setMouseCursor(opensSomething(link) ? juce::MouseCursor::PointingHandCursor
                                        : juce::MouseCursor::NormalCursor);

    // Assigning deletes any earlier icon. The new icon is then added as a child of the row.
    icon = iconFor(id);
    if (icon != nullptr)
    {
        icon->replaceColour(juce::Colours::black, rowInk);
        addAndMakeVisible(*icon);
        // Clicks pass through the icon, so the row's own mouseDown still fires over it.
        icon->setInterceptsMouseClicks(false, false);
        // The icon fits a 15-pixel square at (5, 5), left of the text, which starts at x 26.
        icon->setTransformToFit({5.0f, 5.0f, 15.0f, 15.0f}, juce::RectanglePlacement::centred);
    }
    repaint();
}

void NotificationList::NotificationEntry::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown(const juce::MouseEvent&)
{
    if (!opensSomething(link))
        return;
    // When the row sits in no NotificationList, or openLink is empty, the click does nothing.
    if (auto* owner = findParentComponentOfClass<NotificationList>(); owner != nullptr && owner->openLink)
        owner->openLink(juce::URL(link));
}

void NotificationList::NotificationEntry::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());

    if (hovered)
    {
        const auto highlight = findColour(juce::PopupMenu::highlightedBackgroundColourId);
        g.setColour(highlight.brighter(0.08f).withAlpha(hoverAlpha));
        // The highlight stops 6 pixels short of the bottom, leaving room for the separator line at
        // h - 3.
        g.fillRoundedRectangle(0.0f, 0.0f, w, h - 6.0f, hoverCorner);
    }

    content.draw(g, {26.0f, 4.0f, w - 30.0f, h - 6.0f});

    if (!isLast)
    {
        g.setColour(rowInk);
        g.drawLine(0.0f, h - 3.0f, w, h - 3.0f);
    }
}

void NotificationList::addEntry(const juce::String& title, const juce::String& text, const juce::String& link,
                                const juce::String& id)
{
    auto* entry = entries.add(std::make_unique<NotificationEntry>());
    addAndMakeVisible(entry);
    // A row's y comes from its index: the third row starts at 2 * 64 = 128. The list's height then
    // becomes count * 64, so an enclosing viewport can scroll it.
    entry->setBounds(0, (entries.size() - 1) * rowHeight, getWidth(), rowHeight);
    entry->setContent(title, text, link, id);
    setSize(getWidth(), entries.size() * rowHeight);

    // The row added before this one is no longer last, so it must repaint to draw its separator.
    if (entries.size() > 1)
    {
        entries[entries.size() - 2]->isLast = false;
        entries[entries.size() - 2]->repaint();
    }
}

void NotificationList::resized()
{
    // Only the width follows the list; each row keeps the y it was given in addEntry.
    for (auto* entry : entries)
        entry->setSize(getWidth(), rowHeight);
}

void NotificationList::clearEntries()
{
    // Deletes every row.
    entries.clear();
}
} // namespace vortel
