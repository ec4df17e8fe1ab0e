/*
 * Runs a preset selector: a label names the current preset, and a mouse-down opens a popup menu
 * built from a scan of the presets folder tree with POSIX directory calls. The scan reads folders
 * in a fixed priority order within budgets of folders and entries and a depth limit, and enters
 * each folder on disk once by device and inode. Menu item ids start at 1 in the order presets are
 * added, and presetPaths holds the path of id n at index n - 1. currentIndex is the selected id,
 * and stepOrigin lets the next and previous steps start from a refused preset. A pick or a step
 * sends a change message; a rebuild can be put off with the timer.
 */
#include "gui/ComboboxSubmenu.h"

#include "gui/GuiConstants.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <tuple>

namespace vortel
{
namespace
{
const char* const presetExtension = ".qnp";
const char* const openFolderText = "Open presets folder";
const char* const cutShortLead = "Presets folder too large: list cut short";
const char* const initPresetName = "Init";
constexpr float nameHeight = 14.0f;
constexpr juce::uint32 nameColour = 0xffd2d2d2;
constexpr int menuColumns = 2;

// Whether a file name ends in the preset extension, in any letter case.
bool hasPresetExtension(const char* name)
{
    const auto length = std::strlen(name);
    const auto extensionLength = std::strlen(presetExtension);
    // The name must be longer than the extension: "Bass.QNP" matches on its last four characters,
    // a bare ".qnp" does not.
    return length > extensionLength && ::strcasecmp(name + length - extensionLength, presetExtension) == 0;
}

// Closes a folder opened for reading when the read ends.
struct FolderCloser
{
    // The unique_ptr deleter, so the folder closes on every exit from readFolder, the break
    // included.
    void operator()(DIR* dir) const { ::closedir(dir); }
};
} // namespace

ComboboxSubmenu::ComboboxSubmenu(FolderSource folderSource)
    : presetsFolder(std::move(folderSource)), revealFolder([](const juce::File& f) { f.revealToUser(); })
{
    nameLabel.setJustificationType(juce::Justification::centred);
    nameLabel.setFont(juce::Font(nameHeight));
    nameLabel.setColour(juce::Label::textColourId, juce::Colour(nameColour));
    nameLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(nameLabel);
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    // Resets the menu's look-and-feel pointer, which setMenuLookAndFeel may have set.
    presetMenu.setLookAndFeel(nullptr);
}

void ComboboxSubmenu::readFolder(FolderNode& node)
{
    // The folder budget is charged even when opening fails; a listed node appears in the menu,
    // empty if it could not be read.
    --scan.foldersLeft;
    node.listed = true;
    const std::unique_ptr<DIR, FolderCloser> dir(::opendir(node.path.toRawUTF8()));
    if (dir == nullptr)
        return;

    // Every entry counts, hidden or not, preset or not: reading it is the cost. The
    // entry's type comes with its name, so only links (and entries of a file system that
    // gives no type) cost a look at what they are.
    const auto parent = node.path + "/";
    while (const auto* entry = ::readdir(dir.get()))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // The budget is checked before the entry is counted; the entry that finds it spent is not
        // counted, and the cut is recorded.
        if (scan.entriesLeft <= 0)
        {
            noteCut(node);
            break;
        }
        --scan.entriesLeft;
        if (name[0] == '.')
            continue;

        const auto childPath = parent + juce::String::fromUTF8(name);
        bool isFolder = entry->d_type == DT_DIR;
        bool isLink = entry->d_type == DT_LNK;
        // With no type given, lstat tells whether the entry is a link.
        if (entry->d_type == DT_UNKNOWN)
        {
            struct stat own
            {
            };
            isLink = ::lstat(childPath.toRawUTF8(), &own) == 0 && S_ISLNK(own.st_mode);
        }
        // stat follows a link to see whether it leads to a folder; when stat fails, the entry
        // counts as not a folder and is judged by its name.
        if (isLink || entry->d_type == DT_UNKNOWN)
        {
            struct stat info
            {
            };
            isFolder = ::stat(childPath.toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
        }

        if (isFolder)
        {
            auto child = std::make_unique<FolderNode>();
            child->name = juce::String::fromUTF8(name);
            child->path = childPath;
            // top holds the first-level folder this node lies under, which noteCut uses to name
            // where the list was cut.
            child->top = node.depth == 0 ? child->name : node.top;
            child->depth = node.depth + 1;
            // Once a route passes through a link, every folder below it is marked, which moves it
            // into the later group of the scan order.
            child->behindLink = node.behindLink || isLink;
            node.folders.push_back(std::move(child));
        }
        else if (hasPresetExtension(name))
        {
            node.presets.add(juce::File(childPath));
        }
    }

    // Natural, case-insensitive order, so "Pad 2" comes before "Pad 10".
    std::sort(node.folders.begin(), node.folders.end(),
              [](const auto& a, const auto& b) { return a->name.compareNatural(b->name, false) < 0; });
    struct ByNaturalName
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural(b.getFileName(), false);
        }
    } order;
    // The true keeps equal names in the order they were read.
    node.presets.sort(order, true);
}

void ComboboxSubmenu::noteCut(const FolderNode& node)
{
    scan.cutShort = true;
    // A cut in the root folder names no folder, so cutShortText says "in the folder itself".
    if (node.depth > 0)
        scan.cutUnder.addIfNotAlreadyThere(node.top);
}

void ComboboxSubmenu::scanTree(FolderNode& root)
{
    // Folders wait in the order they are read in: those reached without a link first,
    // then those behind one; within each, the shallower first, then in the order found.
    std::map<std::tuple<bool, int, int>, FolderNode*> waiting;
    // A running count makes each key unique, so emplace never drops a folder.
    int found = 0;
    const auto enqueueChildren = [&waiting, &found](FolderNode& node)
    {
        for (auto& child : node.folders)
            waiting.emplace(std::make_tuple(child->behindLink, child->depth, found++), child.get());
    };

    // The root is registered before it is read, so a link back to it is skipped.
    enterOnce(root.path);
    readFolder(root);
    enqueueChildren(root);
    while (!waiting.empty())
    {
        auto* node = waiting.begin()->second;
        waiting.erase(waiting.begin());
        // A folder already in the tree (a link back to an ancestor, or a second route to
        // one) is left out, so the scan ends and no preset is listed twice; one too deep
        // is left out too, and the menu says so.
        if (node->depth > maximumFolderDepth)
        {
            // A folder too deep raises the notice only if no other route has already reached it;
            // it stays unlisted either way.
            if (enterOnce(node->path))
                scan.depthLimited = true;
            continue;
        }
        // With a budget spent, every folder still waiting records a cut under its top folder and
        // stays out of the menu.
        if (scan.foldersLeft <= 0 || scan.entriesLeft <= 0)
        {
            noteCut(*node);
            continue;
        }
        if (!enterOnce(node->path))
            continue;
        readFolder(*node);
        enqueueChildren(*node);
    }

    scan.cutUnder.sortNatural();
}

void ComboboxSubmenu::rebuildPresetMenu(bool deferred)
{
    if (deferred)
    {
        // -1 marks the selection as forgotten until the timer rebuilds the menu.
        currentIndex = -1;
        startTimer(deferredRebuildMs);
        return;
    }

    presetMenu.clear();
    presetPaths.clear();
    nextItemId = 1;
    scan = {};

    // Without a folder source or folder, the menu holds only the notices, the separator and the
    // open-folder item.
    const auto root = presetsFolder != nullptr ? presetsFolder() : juce::File();
    if (root != juce::File())
        addPresetItems(presetMenu, addPresetFolder(presetMenu, root));
    // The notices are added disabled, so they inform and cannot be picked.
    if (scan.cutShort)
        presetMenu.addItem(cutShortItemId, cutShortText(), false, false);
    if (scan.depthLimited)
        presetMenu.addItem(depthLimitItemId,
                           "Folders more than " + juce::String(maximumFolderDepth) +
                               " levels deep are not listed",
                           false, false);
    // Added as an item, so it is there even when no preset precedes it (which the
    // framework's addSeparator would drop).
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    presetMenu.addItem(std::move(separator));
    presetMenu.addItem(openFolderItemId, openFolderText, true, false);
    menuBuilt = true;
}

juce::String ComboboxSubmenu::cutShortText() const
{
    juce::String text(cutShortLead);
    if (scan.cutUnder.isEmpty())
        return text + " in the folder itself";

    // With five names the text ends '"A", "B", "C" and 2 more'; with two, '"A" and "B"'.
    constexpr int namedAtMost = 3;
    juce::StringArray named;
    for (int i = 0; i < juce::jmin(namedAtMost, scan.cutUnder.size()); ++i)
        named.add("\"" + scan.cutUnder[i] + "\"");
    const auto more = scan.cutUnder.size() - named.size();
    if (more > 0)
        return text + " under " + named.joinIntoString(", ") + " and " + juce::String(more) + " more";
    if (named.size() == 1)
        return text + " under " + named[0];
    const auto last = named.strings.getLast();
    named.remove(named.size() - 1);
    return text + " under " + named.joinIntoString(", ") + " and " + last;
}

juce::Array<juce::File> ComboboxSubmenu::addPresetFolder(juce::PopupMenu& menu, const juce::File& folder)
{
    scan = {};
    // The visited set is cleared on each scan, so a rebuild reads the whole tree again.
    visitedFolders.clear();
    FolderNode root;
    root.path = folder.getFullPathName();
    scanTree(root);
    addFolderTree(menu, root);
    return root.presets;
}

void ComboboxSubmenu::addFolderTree(juce::PopupMenu& menu, const FolderNode& node)
{
    for (const auto& child : node.folders)
    {
        // Folders left unlisted (too deep, cut or already reached) are left out with everything
        // below them.
        if (!child->listed)
            continue;
        juce::PopupMenu submenu;
        addFolderTree(submenu, *child);
        addPresetItems(submenu, child->presets);
        menu.addSubMenu(child->name, submenu, true);
    }
}

bool ComboboxSubmenu::enterOnce(const juce::String& path)
{
    // The folder's identity on disk, however it was reached; a folder that has gone
    // since it was listed is not entered.
    struct stat info
    {
    };
    if (::stat(path.toRawUTF8(), &info) != 0)
        return false;
    // insert reports true only the first time a device and inode pair is seen.
    return visitedFolders
        .insert({static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)})
        .second;
}

void ComboboxSubmenu::addPresetItems(juce::PopupMenu& menu, const juce::Array<juce::File>& presets)
{
    for (const auto& file : presets)
    {
        const auto id = nextItemId++;
        // Ticks the item whose id matches the current selection at build time.
        menu.addItem(id, file.getFileNameWithoutExtension(), true, id == currentIndex);
        presetPaths.add(file.getFullPathName());
    }
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    // No selection (0), a forgotten one (-1) or an id from an older menu gives an empty path.
    if (currentIndex > 0 && currentIndex < nextItemId)
        return presetPaths[currentIndex - 1];
    return {};
}

juce::String ComboboxSubmenu::normalisedPath(const juce::String& path)
{
#if JUCE_WINDOWS
    // Forward slashes become backslashes so the path matches the native paths kept in presetPaths.
    return path.replaceCharacter('/', '\\');
#else
    return path;
#endif
}

void ComboboxSubmenu::setCurrentPreset(const juce::String& path, bool showAsIs, bool rebuildFirst)
{
    // Any explicit selection ends stepping from a refused preset.
    stepOrigin = 0;
    if (rebuildFirst)
        rebuildPresetMenu(false);

    if (showAsIs)
    {
        // The text is shown unchanged and the selected id is left alone.
        nameLabel.setText(path, juce::dontSendNotification);
        return;
    }

    if (path == initPresetName)
    {
        nameLabel.setText(initPresetName, juce::dontSendNotification);
        // "Init" selects id 1, so stepping continues from the first item.
        currentIndex = 1;
        return;
    }

    const auto native = normalisedPath(path);
    const auto separator = juce::File::getSeparatorChar();
    // The label shows the file name without its last extension: "/p/Lead.v2.qnp" shows "Lead.v2".
    auto name = native.substring(native.lastIndexOfChar(separator) + 1);
    if (name.lastIndexOfChar('.') >= 0)
        name = name.upToLastOccurrenceOf(".", false, false);
    nameLabel.setText(name, juce::dontSendNotification);

    if (native.isNotEmpty() && juce::File::isAbsolutePath(native) && juce::File(native).existsAsFile())
        currentIndex = presetPaths.indexOf(native, false) + 1;

    if (!menuBuilt)
        rebuildPresetMenu(false);
}

void ComboboxSubmenu::followPreset(const juce::String& path)
{
    rebuildPresetMenu(false);
    // Cleared, so a path not found after the fresh rebuild leaves no stale id.
    currentIndex = 0;
    setCurrentPreset(path, false, false);
    // The rebuild ticked the old id, so ticks are corrected in place.
    tickCurrentItem();
}

void ComboboxSubmenu::keepPresetAfterRefusal(const juce::String& soundingPath)
{
    const auto refused = currentIndex;
    followPreset(soundingPath);
    // Next and previous then step from the refused preset, not from the sounding one.
    stepOrigin = refused > 0 ? refused : 0;
}

void ComboboxSubmenu::tickCurrentItem()
{
    for (juce::PopupMenu::MenuItemIterator it(presetMenu, true); it.next();)
    {
        auto& item = it.getItem();
        // Only preset ids, 1 up to nextItemId - 1, are touched; submenus and the other items keep
        // their state.
        if (item.subMenu == nullptr && item.itemID > 0 && item.itemID < nextItemId)
            item.isTicked = item.itemID == currentIndex;
    }
}

void ComboboxSubmenu::presetMenuItemChosen(int itemId)
{
    if (itemId == openFolderItemId)
    {
        if (presetsFolder != nullptr && revealFolder != nullptr)
            revealFolder(presetsFolder());
        return;
    }

    currentIndex = itemId;
    // The path is looked up in the current list before the rebuild runs, and setCurrentPreset
    // finds its id again in the new list.
    setCurrentPreset(getCurrentPresetPath(), false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::selectNextPreset()
{
    // Wraps: with 5 presets (nextItemId 6), from 5 goes to 6 and wraps to 1; a forgotten selection
    // (-1) gives id 0 and an empty path.
    const auto from = stepOrigin > 0 ? stepOrigin : currentIndex;
    const bool forgotten = from < 0;
    currentIndex = from + 1;
    if (currentIndex >= nextItemId)
        currentIndex = 1;

    const auto path = forgotten ? juce::String() : presetPaths[currentIndex - 1];
    setCurrentPreset(path, false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::selectPreviousPreset()
{
    // Wraps to the last id: from 1 the index becomes 0 and then nextItemId - 1.
    auto index = (stepOrigin > 0 ? stepOrigin : currentIndex) - 1;
    if (index < 1)
        index = nextItemId - 1;
    presetMenuItemChosen(index);
}

void ComboboxSubmenu::setMenuLookAndFeel(juce::LookAndFeel* newLookAndFeel)
{
    // The selector's own look-and-feel is set only when it changes; the menu's is always set.
    if (newLookAndFeel != &getLookAndFeel())
        setLookAndFeel(newLookAndFeel);
    presetMenu.setLookAndFeel(newLookAndFeel);
}

void ComboboxSubmenu::mouseDown(const juce::MouseEvent&)
{
    // The menu is at least as wide as the selector, with up to menuColumns columns.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(this)
                             .withMinimumWidth(getWidth())
                             .withMaximumNumColumns(menuColumns)
                             .withStandardItemHeight(menus::itemHeight);
    // Tied to the selector's lifetime: a result that arrives after it is gone is dropped.
    presetMenu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(menuFinished, this));
}

void ComboboxSubmenu::menuFinished(int result, ComboboxSubmenu* selector)
{
    // A result of 0 means the menu was dismissed without a pick.
    if (selector != nullptr && result != 0)
        selector->presetMenuItemChosen(result);
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    // Keeps the menu drawn in the selector's current look-and-feel.
    presetMenu.setLookAndFeel(&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    nameLabel.setBounds(getLocalBounds());
}

void ComboboxSubmenu::timerCallback()
{
    // Stopped first, so a deferred rebuild runs once.
    stopTimer();
    rebuildPresetMenu(false);
}
} // namespace vortel
