#pragma once

#include "core/RavoProcessor.h"
#include "gui/ComboboxSubmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The texts of the preset dialogs.
namespace ravo::presetTexts
{
inline constexpr const char* saveDialogTitle = "Save Preset";
inline constexpr const char* presetFilePattern = "*.qnp";
inline constexpr const char* saveErrorTitle = "Preset Not Saved";
inline constexpr const char* savedUnsafelyTitle = "Preset Saved Unsafely";
inline constexpr const char* deleteTitle = "Delete Preset";
inline constexpr const char* deleteLead = "Do you really want to delete the preset ";
inline constexpr const char* deleteEnd = "?";
inline constexpr const char* okButton = "OK";
inline constexpr const char* cancelButton = "Cancel";
inline constexpr const char* presetExtension = ".qnp";
inline constexpr const char* replaceTitle = "Replace Preset";
inline constexpr const char* replaceButton = "Replace";
inline constexpr const char* notDeletedTitle = "Preset Not Deleted";
inline constexpr const char* notLoadedTitle = "Preset Not Loaded";
inline constexpr const char* notPastedTitle = "Preset Not Pasted";
} // namespace ravo::presetTexts

// What the preset bar's buttons do: load the preset the box reports, step to the previous
// or next one, save through a file dialog, delete after a question, and copy or paste a
// preset through the system clipboard. The window owns one, next to the preset box it
// works on, and calls these from the buttons' click actions and its change listener.
// Dialogs answer asynchronously; their callbacks do nothing once this object is gone.
// Message thread.
class PresetBarActions final
{
public:
    using FolderSource = std::function<juce::File()>;

    // `owner` is the component the dialogs belong to (the window); `afterLoad` re-reads
    // the controls once the processor has taken a preset.
    PresetBarActions(RavoProcessor& processor, vortel::ComboboxSubmenu& presetBox, juce::Component& owner,
                     FolderSource presetsFolder, std::function<void()> afterLoad);
    ~PresetBarActions();

    // The preset box reported a choice: the processor loads the box's current path (an
    // empty path is passed on and refused there), then the controls follow. A file the
    // processor refuses is reported in a message, and the box goes back to the preset
    // that is sounding, so that Save and Delete never aim at the file that was not read.
    void loadChosenPreset();

    // Puts the box on the preset the processor names when that changed by another route
    // than the box: a state loaded by the host or the standalone program, or a paste.
    // The window calls it on each refresh.
    void followProcessorPreset();

    // The previous preset, wrapping to the last; the box's change message loads it.
    void selectPreviousPreset();
    // The next preset, wrapping to the first; the box's change message loads it.
    void selectNextPreset();

    // Opens the save dialog (replacing one still open) at the current preset.
    void savePresetWithDialog();
    // The dialog's completion with the file the user chose: saves to presetFileFor that
    // file, first asking before it replaces an existing preset the dialog did not warn
    // about (a typed name that got its extension here).
    void saveChosenFile(const juce::File& chosen);
    // Saves to `file`; an error shows a message box, a file saved makes it the box's ticked
    // preset and the processor's current one, and a box says so when a power loss could
    // still undo the save. Returns the processor's text (empty when all went well).
    juce::String saveTo(const juce::File& file);

    // The file a chosen save name stands for: the name itself when it ends in ".qnp",
    // else the name with ".qnp" added (an extension ".qnp" in other letter case is
    // replaced), since the preset menu lists only such files.
    static juce::File presetFileFor(const juce::File& chosen);

    // Asks whether to delete the current preset, naming it; the path is taken now, so what
    // the box shows when the answer comes does not matter. A preset that may not be
    // deleted is not asked about: a message says why.
    void deletePresetWithConfirmation();
    // The answer "OK": deletes `path` if the rules allow it, then asks the box for a
    // deferred rebuild. Returns why nothing was deleted, or an empty text when the file
    // went; the question's callback shows that text in a message.
    juce::String confirmDelete(const juce::String& path);

    // Why `path` may not be deleted, or an empty text when it names a regular preset file
    // inside `presetsFolder` (links resolved on the folder's side); only such a file is
    // ever deleted. An empty path, a missing file, a folder, a link, a file that is not a
    // ".qnp" preset or one outside the folder is refused.
    static juce::String deleteRefusal(const juce::String& path, const juce::File& presetsFolder);
    static bool isDeletablePreset(const juce::String& path, const juce::File& presetsFolder)
    {
        return deleteRefusal(path, presetsFolder).isEmpty();
    }

    // The current sound to and from the system clipboard; a paste re-reads the controls
    // and puts the box on the preset the pasted text names (none for a copied sound); a
    // paste the processor refuses is reported in a message and changes nothing.
    void copyPreset();
    void pastePreset();

    // A message over `owner` in the program's own box, the way every preset message is
    // shown; the window's other messages (a settings save that failed) use it too.
    static void showMessageOver(juce::Component& owner, const juce::String& title,
                                const juce::String& message);

    // The save dialog while it is open (tests drive it).
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

    // Tests only: whether the save dialog uses the system's own dialog (off in tests).
    void forTestsUseNativeDialogs(bool shouldUseNative) noexcept { useNativeDialogs = shouldUseNative; }

private:
    juce::String currentPresetName() const;
    juce::File currentPresetsFolder() const;
    void showNotDeleted(const juce::String& reason);
    void showMessage(const char* title, const juce::String& message);

    RavoProcessor& processor;
    vortel::ComboboxSubmenu& presetBox;
    juce::Component& owner;
    FolderSource presetsFolder;
    std::function<void()> afterLoad;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool useNativeDialogs = true;
    // The processor's preset path when the box last followed it.
    juce::String followedPreset;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PresetBarActions)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBarActions)
};
