#pragma once

#include "gui/NotificationList.h"
#include "gui/NotificationRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vortel
{
// The notifications panel: an overlay over the whole plug-in window that dims it and
// shows the rows in a rounded box hanging below the notifications button; the first
// click on the dimmed area fades it out. Message thread.
class NotificationWindow final : public juce::Component
{
public:
    NotificationWindow();
    ~NotificationWindow() override;

    void addNotification(const juce::String& title, const juce::String& text, const juce::String& link,
                         const juce::String& id);
    void clearNotifications();
    // The panel's right edge stands at x, its top 24 pixels below y.
    void setAnchor(int x, int y);
    // Sizes the panel for its rows, fades the overlay in and arms the close-on-click.
    void showUpdated();

    // The notifications button's part: fills the rows from the records (or the fixed
    // record for none), or only the fixed off record when notifications are off, and
    // shows the panel. Returns whether the unread badge should now be cleared.
    bool showRecords(const std::vector<NotificationRecord>& records, bool notificationsOn);

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The fixed records: notifications switched off, and nothing to show.
    static const NotificationRecord switchedOffRecord;
    static const NotificationRecord nothingNewRecord;

    juce::ComponentAnimator animator;
    juce::Viewport viewport;
    NotificationList list;
    int panelWidth = 300;
    int panelHeight = 72;
    int extraWidth = 0;
    int panelX = 1, panelY = 1;
    int clickCount = 0;
    int clickLimit = 1;
    int anchorX = 0, anchorY = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NotificationWindow)
};
} // namespace vortel
