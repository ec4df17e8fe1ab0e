#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vortel
{
// The preset box of the top bar: shows the current preset's name and, when clicked,
// pops up the presets folder as a tree of menus (one submenu per folder, deeper folders
// first, then the folder's presets), followed by an item that opens the folder in the
// system's file browser. Preset items are numbered 1, 2, 3, ... in menu order and keep
// their file path, so that a chosen item, "next" and "previous" all resolve to a path.
// It loads nothing itself: its change message tells the listener to load
// getCurrentPresetPath. It carries its own tooltip, the name label being transparent to
// the mouse. Message thread only.
class ComboboxSubmenu final : public juce::Component,
                              public juce::ChangeBroadcaster,
                              public juce::SettableTooltipClient,
                              private juce::Timer
{
public:
    // Answers the presets folder at each rebuild (the window passes its settings store's).
    using FolderSource = std::function<juce::File()>;
    // Shows a folder in the system's file browser.
    using FolderRevealer = std::function<void(const juce::File&)>;

    explicit ComboboxSubmenu(FolderSource presetsFolder);
    ~ComboboxSubmenu() override;

    // The fixed id of "Open presets folder"; a menu result of 0 means dismissed.
    static constexpr int openFolderItemId = 99999;
    // The fixed id of the disabled item that says the list was cut short, and where.
    static constexpr int cutShortItemId = 99998;
    // The fixed id of the disabled item that says folders too deep were left out.
    static constexpr int depthLimitItemId = 99997;
    // How deep the scan follows folders below the presets folder.
    static constexpr int maximumFolderDepth = 12;
    // How much one rebuild may read, so that a link to a huge folder (the whole disk, say)
    // cannot hold the message thread: folders entered, and entries of any kind looked at
    // in them. A library of thousands of presets in hundreds of folders fits well within
    // both; beyond them the menu ends with the cut-short item. The limits also keep preset
    // ids below the fixed ids.
    static constexpr int maximumScannedFolders = 1000;
    static constexpr int maximumScannedEntries = 20000;
    // A deferred rebuild happens this long after it is asked for.
    static constexpr int deferredRebuildMs = 1000;

    // Deferred: forgets the current preset (index -1) and rebuilds one second later.
    // Otherwise rebuilds the menu from the presets folder at once.
    void rebuildPresetMenu(bool deferred);

    // Adds the subfolders of `folder` (each a submenu holding its own subfolders first,
    // then its presets) to `menu`, a link under its own name. Every folder is scanned at
    // most once per rebuild, however it is reached, no deeper than maximumFolderDepth and
    // within the rebuild's limits, so links that lead back up the tree or out to a huge one
    // cannot make the scan run forever. The limits are spent in this order: the folder's
    // own entries, then the folders reached without a link, level by level, then those
    // behind a link, level by level; so a huge linked library can crowd out only other
    // links, never the folders that lie in the presets folder itself. Starts the
    // rebuild's scan and returns the folder's own presets for the caller to list after the
    // tree.
    juce::Array<juce::File> addPresetFolder(juce::PopupMenu& menu, const juce::File& folder);

    // The path of the current preset item, or an empty text when there is none.
    juce::String getCurrentPresetPath() const;

    // Shows a preset: `showAsIs` puts the text on the label unchanged; "Init" ticks item 1;
    // any other path shows its file name and, when it names an existing file, becomes the
    // current item (0 when it is not in the menu).
    void setCurrentPreset(const juce::String& path, bool showAsIs, bool rebuildFirst);

    // Puts the box on the preset a loaded state names: rebuilds the menu, shows the
    // path's name and makes its item current and ticked (none when the path is empty or
    // not in the menu), so the arrows and the bin act on it. Sends no change message.
    void followPreset(const juce::String& path);

    // After the processor refused the chosen preset: the box goes back to the preset
    // still sounding (as followPreset), and the next arrow steps on from the refused
    // item, so that one unreadable file does not stop a walk through the list.
    void keepPresetAfterRefusal(const juce::String& soundingPath);

    // A menu result: "Open presets folder" reveals the folder; a preset id becomes current
    // and a change message follows.
    void presetMenuItemChosen(int itemId);

    // The next preset item, wrapping to the first after the last; sends a change message.
    void selectNextPreset();

    // The previous preset item, wrapping to the last before the first; sends a change
    // message. With no presets the index becomes 0 and the path is empty.
    void selectPreviousPreset();

    void setMenuLookAndFeel(juce::LookAndFeel* newLookAndFeel);

    // Injection point: replaces how the folder is revealed (the default asks the system's
    // file manager; tests count the calls instead).
    void setFolderRevealer(FolderRevealer revealer) { revealFolder = std::move(revealer); }

    // What the menu holds, for the window and for tests.
    const juce::PopupMenu& getPresetMenu() const noexcept { return presetMenu; }
    const juce::StringArray& getPresetPaths() const noexcept { return presetPaths; }
    juce::String getShownName() const { return nameLabel.getText(); }
    int getCurrentIndex() const noexcept { return currentIndex; }
    int getNextItemId() const noexcept { return nextItemId; }
    bool isMenuBuilt() const noexcept { return menuBuilt; }
    // How many folder entries the last rebuild looked at, whether its limits stopped it
    // early, and whether folders too deep were left out.
    int getScannedEntries() const noexcept { return maximumScannedEntries - scan.entriesLeft; }
    bool wasScanCutShort() const noexcept { return scan.cutShort; }
    bool wasDepthLimited() const noexcept { return scan.depthLimited; }

    void mouseDown(const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void resized() override;

private:
    void timerCallback() override;
    static void menuFinished(int result, ComboboxSubmenu* selector);
    // A folder as the scan found it: its subfolders and presets, each in natural
    // case-insensitive order of their names ("x 2" before "x 10"), hidden ones left out.
    struct FolderNode
    {
        juce::String name; // as its parent lists it: a link's own name
        juce::String path; // through the links it was reached by
        juce::String top;  // the entry of the presets folder it lies under
        int depth = 0;
        bool behindLink = false;
        bool listed = false; // entered and read, whole or in part
        std::vector<std::unique_ptr<FolderNode>> folders;
        juce::Array<juce::File> presets;
    };
    // What one rebuild may still read, and whether it ran out and under which entries of
    // the presets folder (in menu order; none when the folder's own list was cut).
    struct ScanBudget
    {
        int foldersLeft = maximumScannedFolders;
        int entriesLeft = maximumScannedEntries;
        bool cutShort = false;
        juce::StringArray cutUnder;
        bool depthLimited = false;
    };

    void scanTree(FolderNode& root);
    void readFolder(FolderNode& node);
    void noteCut(const FolderNode& node);
    // Marks a folder as entered by this scan; false when it was already (or is gone).
    bool enterOnce(const juce::String& path);
    void addPresetItems(juce::PopupMenu& menu, const juce::Array<juce::File>& presets);
    void addFolderTree(juce::PopupMenu& menu, const FolderNode& node);
    juce::String cutShortText() const;
    // Ticks the current preset's item and no other.
    void tickCurrentItem();
    // The display form of a path: native separators.
    static juce::String normalisedPath(const juce::String& path);

    bool menuBuilt = false;
    juce::Label nameLabel;
    juce::PopupMenu presetMenu;
    juce::StringArray presetPaths;
    int nextItemId = 1;
    int currentIndex = 0;
    // The refused item the arrows step on from, or 0 when they step from currentIndex.
    int stepOrigin = 0;
    FolderSource presetsFolder;
    FolderRevealer revealFolder;
    // The folders the running scan has entered, by device and file number, so that one
    // folder reached by two routes (or by a link back up the tree) is entered once.
    std::set<std::pair<unsigned long long, unsigned long long>> visitedFolders;
    ScanBudget scan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComboboxSubmenu)
};
} // namespace vortel
