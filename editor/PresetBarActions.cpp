/*
 * Carries out the preset bar's actions against the processor and the preset box. A choice reported
 * by the box goes to the processor as a file, and the box and the controls then follow the result.
 * A save runs through an asynchronous file dialog, then saveChosenFile and presetFileFor decide
 * the real file, and saveTo updates the box and the processor together. A delete is checked by
 * deleteRefusal before the question and again when the answer arrives. followedPreset is the state
 * that load, save, paste and followProcessorPreset share, so that the box does not jump twice for
 * one change.
 */
#include "editor/PresetBarActions.h"

#include "boundary/FileKind.h"
#include "core/RavoState.h"

#include <climits>
#include <cstdlib>

namespace
{
// The path with every link resolved, or an empty text when it names nothing.
juce::String canonicalPath(const juce::String& path)
{
    // realpath fills this buffer with the resolved path, and it returns null when the path cannot
    // be resolved (for instance a missing file), which gives the empty result.
    char resolved[PATH_MAX];
    if (path.isEmpty() || ::realpath(path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

// followedPreset starts at the processor's preset, so the first followProcessorPreset call moves
// the box only if that preset changed after construction.
PresetBarActions::PresetBarActions(RavoProcessor& p, vortel::ComboboxSubmenu& box,
                                   juce::Component& ownerComponent, FolderSource folder,
                                   std::function<void()> onLoaded)
    : processor(p), presetBox(box), owner(ownerComponent), presetsFolder(std::move(folder)),
      afterLoad(std::move(onLoaded)), followedPreset(p.getCurrentPreset())
{
}

PresetBarActions::~PresetBarActions() = default;

void PresetBarActions::loadChosenPreset()
{
    const auto path = presetBox.getCurrentPresetPath();
    // A path that is not absolute is passed on as a default juce::File rather than being resolved
    // against the working directory.
    const auto result =
        processor.loadPreset(juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File());
    // Recorded whether or not the load succeeded, so that the next followProcessorPreset sees no
    // change and leaves the box alone.
    followedPreset = processor.getCurrentPreset();
    // An empty path is the box with no preset chosen (just after a delete): nothing to tell.
    if (result.failed() && path.isNotEmpty())
    {
        presetBox.keepPresetAfterRefusal(followedPreset);
        showMessage(ravo::presetTexts::notLoadedTitle, "The preset could not be read. " +
                                                           result.getErrorMessage() +
                                                           " The sound was not changed.");
    }
    // Runs after a failure too; the controls then re-read the unchanged sound.
    if (afterLoad != nullptr)
        afterLoad();
}

void PresetBarActions::followProcessorPreset()
{
    const auto path = processor.getCurrentPreset();
    // Nothing has changed since the last follow or load, so the box keeps whatever the user has
    // put on it.
    if (path == followedPreset)
        return;
    followedPreset = path;
    // An empty path always reaches followPreset; any other path reaches it only when the box shows
    // a different path.
    if (path.isEmpty() || presetBox.getCurrentPresetPath() != path)
        presetBox.followPreset(path);
}

void PresetBarActions::selectPreviousPreset()
{
    presetBox.selectPreviousPreset();
}

void PresetBarActions::selectNextPreset()
{
    presetBox.selectNextPreset();
}

void PresetBarActions::savePresetWithDialog()
{
    const auto current = presetBox.getCurrentPresetPath();
    // Without a current preset the dialog opens in the presets folder, where a new preset
    // shows up in the box.
    const auto initial = juce::File::isAbsolutePath(current) ? juce::File(current)
                         : presetsFolder != nullptr          ? presetsFolder()
                                                             : juce::File();

    // The member keeps the chooser alive while the asynchronous dialog is open; assigning it
    // destroys any chooser that is still open.
    fileChooser = std::make_unique<juce::FileChooser>(ravo::presetTexts::saveDialogTitle, initial,
                                                      ravo::presetTexts::presetFilePattern, useNativeDialogs);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                       juce::FileBrowserComponent::warnAboutOverwriting;
    // If this object is destroyed before the dialog completes, self reads null and the result is
    // dropped.
    juce::WeakReference<PresetBarActions> self(this);
    fileChooser->launchAsync(flags,
                             [self](const juce::FileChooser& chooser)
                             {
                                 const auto file = chooser.getResult();
                                 // A cancelled dialog yields a file with an empty path, so nothing
                                 // is saved.
                                 if (self != nullptr && file.getFullPathName().isNotEmpty())
                                     self->saveChosenFile(file);
                             });
}

juce::File PresetBarActions::presetFileFor(const juce::File& chosen)
{
    const juce::String extension(ravo::presetTexts::presetExtension);
    const auto chosenExtension = chosen.getFileExtension();
    // Examples: "Bass.qnp" is kept as it is, "Bass.QNP" becomes "Bass.qnp", and "Bass" becomes
    // "Bass.qnp".
    if (chosenExtension == extension)
        return chosen;
    if (chosenExtension.equalsIgnoreCase(extension))
        return chosen.withFileExtension(extension);
    // Any other extension is kept, and the preset extension is added after it: "Lead.txt" becomes
    // "Lead.txt.qnp".
    return chosen.getSiblingFile(chosen.getFileName() + extension);
}

void PresetBarActions::saveChosenFile(const juce::File& chosen)
{
    const auto file = presetFileFor(chosen);
    // The dialog warned about the name as typed; a different file that would be replaced
    // is asked about here. Something a preset may not replace is not asked about: the save
    // fails with its message.
    if (file == chosen || !file.exists() || ravo::state::presetSaveRefusal(file).isNotEmpty())
    {
        saveTo(file);
        return;
    }

    // For "Bass.qnp" the question reads: A preset "Bass" already exists in this folder.
    const auto message = "A preset " + quoted(file.getFileNameWithoutExtension()) +
                         " already exists in this folder. Do you want to replace it?";
    juce::WeakReference<PresetBarActions> self(this);
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::QuestionIcon, ravo::presetTexts::replaceTitle, message,
        ravo::presetTexts::replaceButton, ravo::presetTexts::cancelButton, &owner,
        juce::ModalCallbackFunction::create(
            [self, file](int result)
            {
                // 1 is the Replace button; Cancel or closing the box gives 0 and saves nothing.
                if (self != nullptr && result == 1)
                    self->saveTo(file);
            }));
}

juce::String PresetBarActions::saveTo(const juce::File& file)
{
    const auto outcome = processor.savePreset(file);
    // On failure the box, the processor's current preset and followedPreset all stay as they were.
    if (!outcome.saved)
    {
        showMessage(ravo::presetTexts::saveErrorTitle, outcome.message);
        return outcome.message;
    }

    const auto path = file.getFullPathName();
    presetBox.setCurrentPreset(path, false, true);
    // The rebuild above listed the new file but ticked the item that was current before
    // it; a second one moves the tick to the preset just saved.
    presetBox.rebuildPresetMenu(false);
    // The processor and followedPreset are set to the same path, so the next refresh does not move
    // the box again.
    processor.setCurrentPreset(path);
    followedPreset = path;
    // A save that succeeded but still carries a message is shown under its own title instead of
    // the error title.
    if (outcome.message.isNotEmpty())
        showMessage(ravo::presetTexts::savedUnsafelyTitle, outcome.message);
    return outcome.message;
}

juce::String PresetBarActions::currentPresetName() const
{
    const auto path = presetBox.getCurrentPresetPath();
    // An empty or relative path gives an empty name, so the delete question then names no preset.
    return juce::File::isAbsolutePath(path) ? juce::File(path).getFileNameWithoutExtension() : juce::String();
}

juce::File PresetBarActions::currentPresetsFolder() const
{
    // Without a source the folder is a default File, whose canonical path is empty, so
    // deleteRefusal refuses every path.
    return presetsFolder != nullptr ? presetsFolder() : juce::File();
}

void PresetBarActions::showMessageOver(juce::Component& owner, const juce::String& title,
                                       const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, message, {}, &owner);
}

void PresetBarActions::showMessage(const char* title, const juce::String& message)
{
    showMessageOver(owner, title, message);
}

void PresetBarActions::showNotDeleted(const juce::String& reason)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                           ravo::presetTexts::notDeletedTitle, reason, {}, &owner);
}

void PresetBarActions::deletePresetWithConfirmation()
{
    // The file is fixed when the question is asked: "next" or a menu choice while the box
    // is open must not redirect the answer to another preset.
    const auto path = presetBox.getCurrentPresetPath();
    // A refused path is reported straight away, so the user is never asked about a file that
    // cannot go.
    if (const auto refusal = deleteRefusal(path, currentPresetsFolder()); refusal.isNotEmpty())
    {
        showNotDeleted(refusal);
        return;
    }

    const auto message =
        juce::String(ravo::presetTexts::deleteLead) + currentPresetName() + ravo::presetTexts::deleteEnd;

    juce::WeakReference<PresetBarActions> self(this);
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::QuestionIcon, ravo::presetTexts::deleteTitle, message,
        ravo::presetTexts::okButton, ravo::presetTexts::cancelButton, &owner,
        juce::ModalCallbackFunction::create(
            [self, path](int result)
            {
                // 1 is the OK button; any other answer, or this object gone, deletes nothing.
                if (self == nullptr || result != 1)
                    return;
                // The rules are checked again here, because the file or the folder may have
                // changed while the question was open.
                if (const auto refusal = self->confirmDelete(path); refusal.isNotEmpty())
                    self->showNotDeleted(refusal);
            }));
}

juce::String PresetBarActions::deleteRefusal(const juce::String& path, const juce::File& presetsFolder)
{
    if (path.isEmpty())
        return "No preset file is chosen, so nothing was deleted.";

    // Only the text after the last "/" is quoted, so "/p/Pads/Soft.qnp" is shown as "Soft.qnp".
    const auto name = quoted(path.fromLastOccurrenceOf("/", false, false));
    const juce::String notDeleted = ", so it was not deleted.";
    if (!juce::File::isAbsolutePath(path))
        return name + " is not a file in the presets folder" + notDeleted;

    // The kind is read without following a link, so a link is refused even when it points at a
    // real preset.
    switch (vortel::fileKindOf(path))
    {
    case vortel::FileKind::missing:
        return name + " no longer exists" + notDeleted;
    case vortel::FileKind::link:
        return name + " is a link, not a preset file" + notDeleted;
    case vortel::FileKind::folder:
    case vortel::FileKind::other:
        return name + " is not a preset file" + notDeleted;
    case vortel::FileKind::regularFile:
        break;
    }
    if (!juce::File(path).hasFileExtension("qnp"))
        return name + " is not a preset file (.qnp)" + notDeleted;

    // The folder may itself be reached through a link; the file's own path, with its
    // links resolved, must lie inside the folder's.
    const auto file = canonicalPath(path);
    const auto folder = canonicalPath(presetsFolder.getFullPathName());
    // Example: the folder "/home/u/Presets" is a link to "/data/Presets", and the file resolves to
    // "/data/Presets/Pads/Soft.qnp"; that file lies below the resolved folder and is accepted. A
    // path that cannot be resolved on either side is refused.
    if (file.isEmpty() || folder.isEmpty() || !juce::File(file).isAChildOf(juce::File(folder)))
        return name + " is not inside the presets folder" + notDeleted;
    return {};
}

juce::String PresetBarActions::confirmDelete(const juce::String& path)
{
    auto refusal = deleteRefusal(path, currentPresetsFolder());
    // A refusal stops the delete here, and a deleteFile that fails gives its own message.
    if (refusal.isEmpty() && !juce::File(path).deleteFile())
        refusal =
            "The preset " + quoted(juce::File(path).getFileNameWithoutExtension()) + " could not be deleted.";
    // The rebuild is asked for whether or not the file went, so that the menu shows what is on
    // disk.
    presetBox.rebuildPresetMenu(true);
    return refusal;
}

void PresetBarActions::copyPreset()
{
    processor.copyPresetToClipboard();
}

void PresetBarActions::pastePreset()
{
    // A refused paste returns before the box or the controls are touched.
    if (!processor.pastePresetFromClipboard())
    {
        showMessage(ravo::presetTexts::notPastedTitle,
                    "The clipboard holds no sound of this synthesizer, so nothing was pasted.");
        return;
    }
    // The box follows first and the controls are re-read afterwards, in the same order as after a
    // load from the box.
    followProcessorPreset();
    if (afterLoad != nullptr)
        afterLoad();
}
