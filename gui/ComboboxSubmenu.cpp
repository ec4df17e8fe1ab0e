#include "gui/ComboboxSubmenu.h"

#include "gui/GuiConstants.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <strings.h>

namespace vortel
{
namespace
{
const char* const presetExtension = ".qnp";
const char* const openFolderText = "Open presets folder";
const char* const cutShortText = "Presets folder too large: list cut short";
const char* const initPresetName = "Init";
constexpr float nameHeight = 14.0f;
constexpr juce::uint32 nameColour = 0xffd2d2d2;
constexpr int menuColumns = 2;

// Whether a file name ends in the preset extension, in any letter case.
bool hasPresetExtension(const char* name)
{
    const auto length = std::strlen(name);
    const auto extensionLength = std::strlen(presetExtension);
    return length > extensionLength && ::strcasecmp(name + length - extensionLength, presetExtension) == 0;
}

// Closes a folder opened for reading when the read ends.
struct FolderCloser
{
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
    presetMenu.setLookAndFeel(nullptr);
}

ComboboxSubmenu::FolderContents ComboboxSubmenu::readFolder(const juce::File& folder)
{
    FolderContents contents;
    --scan.foldersLeft;
    const std::unique_ptr<DIR, FolderCloser> dir(::opendir(folder.getFullPathName().toRawUTF8()));
    if (dir == nullptr)
        return contents;

    // Every entry counts, hidden or not, preset or not: reading it is the cost. The
    // entry's type comes with its name, so only links (and entries of a file system that
    // gives no type) cost a look at what they are.
    const auto parent = folder.getFullPathName() + "/";
    while (const auto* entry = ::readdir(dir.get()))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (scan.entriesLeft <= 0)
        {
            scan.cutShort = true;
            break;
        }
        --scan.entriesLeft;
        if (name[0] == '.')
            continue;

        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info
            {
            };
            isFolder = ::stat((parent + juce::String::fromUTF8(name)).toRawUTF8(), &info) == 0 &&
                       S_ISDIR(info.st_mode);
        }

        if (isFolder)
        {
            // A link is replaced by the folder it leads to, whose name the submenu shows.
            const juce::File child(parent + juce::String::fromUTF8(name));
            contents.folders.add(entry->d_type == DT_LNK ? child.getLinkedTarget() : child);
        }
        else if (hasPresetExtension(name))
        {
            contents.presets.add(juce::File(parent + juce::String::fromUTF8(name)));
        }
    }

    struct ByNaturalName
    {
        static int compareElements(const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural(b.getFileName(), false);
        }
    } order;
    contents.folders.sort(order, true);
    contents.presets.sort(order, true);
    return contents;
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
    scan = {};

    const auto root = presetsFolder != nullptr ? presetsFolder() : juce::File();
    if (root != juce::File())
        addPresetItems(presetMenu, addPresetFolder(presetMenu, root));
    if (scan.cutShort)
        presetMenu.addItem(cutShortItemId, cutShortText, false, false);
    // Added as an item, so it is there even when no preset precedes it (which the
    // framework's addSeparator would drop).
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    presetMenu.addItem(std::move(separator));
    presetMenu.addItem(openFolderItemId, openFolderText, true, false);
    menuBuilt = true;
}

juce::Array<juce::File> ComboboxSubmenu::addPresetFolder(juce::PopupMenu& menu, const juce::File& folder)
{
    scan = {};
    visitedFolders.clear();
    enterOnce(folder);
    // The folder's own presets are read before anything below it, so a huge linked
    // folder cannot crowd them out.
    auto contents = readFolder(folder);
    addFolderTree(menu, contents.folders, 1);
    return contents.presets;
}

void ComboboxSubmenu::addFolderTree(juce::PopupMenu& menu, const juce::Array<juce::File>& folders, int depth)
{
    for (const auto& entry : folders)
    {
        // A folder already in the tree (a link back to an ancestor, or a second route to
        // one) is left out, so the scan ends and no preset is listed twice.
        if (!enterOnce(entry))
            continue;
        if (depth > maximumFolderDepth || scan.foldersLeft <= 0)
        {
            scan.cutShort = true;
            return;
        }

        const auto contents = readFolder(entry);
        juce::PopupMenu submenu;
        addFolderTree(submenu, contents.folders, depth + 1);
        addPresetItems(submenu, contents.presets);
        menu.addSubMenu(entry.getFileName(), submenu, true);
    }
}

bool ComboboxSubmenu::enterOnce(const juce::File& folder)
{
    // The folder's identity on disk, however it was reached; a folder that has gone
    // since it was listed is not entered.
    struct stat info
    {
    };
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return visitedFolders
        .insert({static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)})
        .second;
}

void ComboboxSubmenu::addPresetItems(juce::PopupMenu& menu, const juce::Array<juce::File>& presets)
{
    for (const auto& file : presets)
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
