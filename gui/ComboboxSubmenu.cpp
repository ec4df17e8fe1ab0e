#include "gui/ComboboxSubmenu.h"

#include "gui/GuiConstants.h"

#include <cstdlib>
#include <memory>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <climits>
#endif

namespace vortel
{
namespace
{
const char* const presetPattern = "*.qnp";
const char* const openFolderText = "Open presets folder";
const char* const initPresetName = "Init";
constexpr float nameHeight = 14.0f;
constexpr juce::uint32 nameColour = 0xffd2d2d2;
constexpr int menuColumns = 2;

// The folder's path with every link resolved, so that one folder reached by two routes
// (or by a link back up the tree) is recognised as the same folder.
std::string canonicalPath(const juce::File& folder)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    char resolved[PATH_MAX];
    if (::realpath(folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return resolved;
#endif
    return folder.getFullPathName().toStdString();
}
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
    presetMenu.setLookAndFeel(nullptr);
}

juce::Array<juce::File> ComboboxSubmenu::sortedChildren(const juce::File& folder, int whatToFind)
{
    auto children = folder.findChildFiles(whatToFind | juce::File::ignoreHiddenFiles, false,
                                          whatToFind == juce::File::findFiles ? presetPattern : "*",
                                          juce::File::FollowSymlinks::no);
    struct ByNaturalName
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural(b.getFileName(), false);
        }
    } order;
    children.sort(order, true);
    return children;
}

void ComboboxSubmenu::rebuildPresetMenu(bool deferred)
{
    if (deferred)
    {
        currentIndex = -1;
        startTimer(deferredRebuildMs);
        return;
    }

    presetMenu.clear();
    presetPaths.clear();
    nextItemId = 1;

    const auto root = presetsFolder != nullptr ? presetsFolder() : juce::File();
    if (root != juce::File())
    {
        addPresetFolder(presetMenu, root);
        addPresetItems(presetMenu, root);
    }
    // Added as an item, so it is there even when no preset precedes it (which the
    // framework's addSeparator would drop).
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    presetMenu.addItem(std::move(separator));
    presetMenu.addItem(openFolderItemId, openFolderText, true, false);
    menuBuilt = true;
}

void ComboboxSubmenu::addPresetFolder(juce::PopupMenu& menu, const juce::File& folder)
{
    visitedFolders.clear();
    visitedFolders.insert(canonicalPath(folder));
    addFolderTree(menu, folder, 1);
}

void ComboboxSubmenu::addFolderTree(juce::PopupMenu& menu, const juce::File& folder, int depth)
{
    if (depth > maximumFolderDepth)
        return;

    for (auto entry : sortedChildren(folder, juce::File::findDirectories))
    {
        if (entry.isSymbolicLink())
            entry = entry.getLinkedTarget();
        if (!entry.isDirectory())
            continue;
        // A folder already in the tree (a link back to an ancestor, or a second route to
        // one) is left out, so the scan ends and no preset is listed twice.
        if (!visitedFolders.insert(canonicalPath(entry)).second)
            continue;

        juce::PopupMenu submenu;
        addFolderTree(submenu, entry, depth + 1);
        addPresetItems(submenu, entry);
        menu.addSubMenu(entry.getFileName(), submenu, true);
    }
}

void ComboboxSubmenu::addPresetItems(juce::PopupMenu& menu, const juce::File& folder)
{
    for (const auto& file : sortedChildren(folder, juce::File::findFiles))
    {
        const auto id = nextItemId++;
        menu.addItem(id, file.getFileNameWithoutExtension(), true, id == currentIndex);
        presetPaths.add(file.getFullPathName());
    }
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    if (currentIndex > 0 && currentIndex < nextItemId)
        return presetPaths[currentIndex - 1];
    return {};
}

juce::String ComboboxSubmenu::normalisedPath(const juce::String& path)
{
#if JUCE_WINDOWS
    return path.replaceCharacter('/', '\\');
#else
    return path;
#endif
}

void ComboboxSubmenu::setCurrentPreset(const juce::String& path, bool showAsIs, bool rebuildFirst)
{
    if (rebuildFirst)
        rebuildPresetMenu(false);

    if (showAsIs)
    {
        nameLabel.setText(path, juce::dontSendNotification);
        return;
    }

    if (path == initPresetName)
    {
        nameLabel.setText(initPresetName, juce::dontSendNotification);
        currentIndex = 1;
        return;
    }

    const auto native = normalisedPath(path);
    const auto separator = juce::File::getSeparatorChar();
    auto name = native.substring(native.lastIndexOfChar(separator) + 1);
    if (name.lastIndexOfChar('.') >= 0)
        name = name.upToLastOccurrenceOf(".", false, false);
    nameLabel.setText(name, juce::dontSendNotification);

    if (native.isNotEmpty() && juce::File::isAbsolutePath(native) && juce::File(native).existsAsFile())
        currentIndex = presetPaths.indexOf(native, false) + 1;

    if (!menuBuilt)
        rebuildPresetMenu(false);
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
    setCurrentPreset(getCurrentPresetPath(), false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::selectNextPreset()
{
    const bool forgotten = currentIndex < 0;
    currentIndex = currentIndex + 1;
    if (currentIndex >= nextItemId)
        currentIndex = 1;

    const auto path = forgotten ? juce::String() : presetPaths[currentIndex - 1];
    setCurrentPreset(path, false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::selectPreviousPreset()
{
    auto index = currentIndex - 1;
    if (index < 1)
        index = nextItemId - 1;
    presetMenuItemChosen(index);
}

void ComboboxSubmenu::setMenuLookAndFeel(juce::LookAndFeel* newLookAndFeel)
{
    if (newLookAndFeel != &getLookAndFeel())
        setLookAndFeel(newLookAndFeel);
    presetMenu.setLookAndFeel(newLookAndFeel);
}

void ComboboxSubmenu::mouseDown(const juce::MouseEvent&)
{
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
    if (selector != nullptr && result != 0)
        selector->presetMenuItemChosen(result);
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    presetMenu.setLookAndFeel(&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    nameLabel.setBounds(getLocalBounds());
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    rebuildPresetMenu(false);
}
} // namespace vortel
