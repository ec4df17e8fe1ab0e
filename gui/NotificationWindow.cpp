/*
 * Shows notifications in a rounded panel over a dimmed overlay. showRecords clears the list and
 * fills it with the records or a fixed record; showUpdated then sizes the panel for the row count
 * and fades the overlay in. resized places the panel so its right edge sits at the anchor, and
 * lays out the viewport and list inside it. A click on the overlay fades it out and hides it once
 * clickCount reaches clickLimit.
 */
#include "gui/NotificationWindow.h"

namespace vortel
{
namespace
{
constexpr int notificationFadeMs = 35;
constexpr float panelCorner = 7.0f;
const juce::Colour dimming{0x73000000};
const juce::Colour panelFill{0xf2d2d2d2};
const juce::Colour panelOutline{0x73969696};
} // namespace

const NotificationRecord NotificationWindow::switchedOffRecord{
    "Notifications are off", "Switch them on in the settings menu to hear about new versions.", "#",
    "info-off"};
const NotificationRecord NotificationWindow::nothingNewRecord{
    "No new notifications", "News about RAVO, such as a new version, will appear here.", "#", "news-none"};

NotificationWindow::NotificationWindow()
{
    setAlwaysOnTop(true);
    addAndMakeVisible(viewport);
}

NotificationWindow::~NotificationWindow()
{
    // The list is destroyed before the viewport, since it is declared after it. Detaching it here
    // keeps the viewport from holding a pointer to a destroyed member; false means the viewport
    // never deletes it.
    viewport.setViewedComponent(nullptr, false);
}

void NotificationWindow::addNotification(const juce::String& title, const juce::String& text,
                                         const juce::String& link, const juce::String& id)
{
    list.addEntry(title, text, link, id);
}

void NotificationWindow::clearNotifications()
{
    list.clearEntries();
}

void NotificationWindow::setAnchor(int x, int y)
{
    anchorX = x;
    anchorY = y;
    resized();
}

void NotificationWindow::showUpdated()
{
    const auto rows = list.getNumEntries();
    // One row gets a 66-pixel panel. Two rows get 130 pixels, still without a scroll bar. From
    // three rows on, they scroll within 130 pixels. The 10-pixel narrowing only affects the
    // painted box.
    extraWidth = rows <= 2 ? -10 : 0;
    panelHeight = rows <= 1 ? 66 : 130;
    viewport.setScrollBarsShown(rows > 2, false);

    resized();
    repaint();
    animator.fadeIn(this, notificationFadeMs);

    // With a limit of 1, the first click after showing closes the panel.
    clickCount = 0;
    clickLimit = 1;
}

bool NotificationWindow::showRecords(const std::vector<NotificationRecord>& records, bool notificationsOn)
{
    clearNotifications();

    if (!notificationsOn)
    {
        const auto& r = switchedOffRecord;
        addNotification(r.title, r.text, r.link, r.id);
        showUpdated();
        // Returning false leaves the unread badge in place while notifications are off.
        return false;
    }

    // For no records, the fixed record is the only row and the loop below adds nothing.
    if (records.empty())
    {
        const auto& r = nothingNewRecord;
        addNotification(r.title, r.text, r.link, r.id);
    }
    for (const auto& r : records)
        addNotification(r.title, r.text, r.link, r.id);

    showUpdated();
    return true;
}

void NotificationWindow::mouseDown(const juce::MouseEvent&)
{
    if (++clickCount < clickLimit)
        return;

    // An already faded overlay ignores clicks. The animator fades a proxy image of the overlay
    // while the overlay itself hides at once.
    if (getAlpha() > 0.0f)
    {
        if (isShowing())
            animator.animateComponent(this, getBounds(), 0.0f, notificationFadeMs, true, 1.0, 1.0);
        setVisible(false);
    }
}

void NotificationWindow::paint(juce::Graphics& g)
{
    g.fillAll(dimming);

    // The half-pixel offset and the one pixel taken off each size put the 1-pixel outline on whole
    // pixels. For example, 300 - 10 - 1 gives a 289-pixel-wide panel.
    const juce::Rectangle<float> panel(static_cast<float>(panelX) + 0.5f, static_cast<float>(panelY) + 0.5f,
                                       static_cast<float>(panelWidth + extraWidth - 1),
                                       static_cast<float>(panelHeight - 1));
    g.setColour(panelFill);
    g.fillRoundedRectangle(panel, panelCorner);
    g.setColour(panelOutline);
    g.drawRoundedRectangle(panel, panelCorner, 1.0f);
}

void NotificationWindow::resized()
{
    // An anchor at x 800 puts the panel's left edge at 500.
    panelX = anchorX - panelWidth;
    panelY = anchorY + 24;

    viewport.setVisible(true);
    viewport.setBounds(panelX + 4, panelY + 4, panelWidth - 6, panelHeight - 8);
    viewport.setScrollBarThickness(12);

    // The list is 18 pixels narrower than the panel, leaving room for the 12-pixel scroll bar; its
    // height is rows * 64.
    list.setBounds(panelX + 6, panelY + 6, panelWidth - 18,
                   list.getNumEntries() * NotificationList::rowHeight);
    viewport.setViewedComponent(&list, false);
}
} // namespace vortel
