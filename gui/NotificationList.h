#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vortel
{
// The scrolling list of the notification window: rows of 64 pixels stacked top to
// bottom. It draws nothing of its own. Message thread.
class NotificationList final : public juce::Component
{
public:
    static constexpr int rowHeight = 64;

    // One notification: an icon chosen by the id, the bold title over the text, and a
    // link opened by a click.
    class NotificationEntry final : public juce::Component
    {
    public:
        NotificationEntry() = default;
        ~NotificationEntry() override = default;

        void setContent(const juce::String& title, const juce::String& text, const juce::String& link,
                        const juce::String& id);

        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void paint(juce::Graphics& g) override;

        // False once another row follows: then a line separates the two.
        bool isLast = true;
        bool hovered = false;
        juce::AttributedString content;
        std::unique_ptr<juce::Drawable> icon;
        juce::String link;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NotificationEntry)
    };

    NotificationList() = default;
    ~NotificationList() override = default;

    void addEntry(const juce::String& title, const juce::String& text, const juce::String& link,
                  const juce::String& id);
    void clearEntries();
    // Rows take the list's width.
    void resized() override;
    int getNumEntries() const noexcept { return entries.size(); }
    NotificationEntry* getEntry(int index) const noexcept { return entries[index]; }

    // Injection point: opens a row's link; the system's browser unless replaced (tests
    // record the link instead).
    std::function<void(const juce::URL&)> openLink = [](const juce::URL& url)
    { url.launchInDefaultBrowser(); };

private:
    juce::OwnedArray<NotificationEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NotificationList)
};
} // namespace vortel
