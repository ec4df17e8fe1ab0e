#include "editor/PresetBarActions.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace
{
// The path with every link resolved, or an empty text when it names nothing.
juce::String canonicalPath(const juce::String& path)
{
    char resolved[PATH_MAX];
    if (path.isEmpty() || ::realpath(path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
}

// True for a regular file that is not itself a link.
bool isRegularFile(const juce::String& path)
{
    struct stat info
    {
    };
    return ::lstat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

PresetBarActions::PresetBarActions(RavoProcessor& p, vortel::ComboboxSubmenu& box,
                                   juce::Component& ownerComponent, FolderSource folder,
                                   std::function<void()> onLoaded)
    : processor(p), presetBox(box), owner(ownerComponent), presetsFolder(std::move(folder)),
      afterLoad(std::move(onLoaded))
{
}

PresetBarActions::~PresetBarActions() = default;

void PresetBarActions::loadChosenPreset()
{
    const auto path = presetBox.getCurrentPresetPath();
    processor.loadPreset(juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File());
    if (afterLoad != nullptr)
        afterLoad();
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

    fileChooser = std::make_unique<juce::FileChooser>(ravo::presetTexts::saveDialogTitle, initial,
                                                      ravo::presetTexts::presetFilePattern, useNativeDialogs);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                       juce::FileBrowserComponent::warnAboutOverwriting;
    juce::WeakReference<PresetBarActions> self(this);
    fileChooser->launchAsync(flags,
                             [self](const juce::FileChooser& chooser)
                             {
                                 const auto file = chooser.getResult();
                                 if (self != nullptr && file.getFullPathName().isNotEmpty())
                                     self->saveTo(file);
                             });
}

juce::String PresetBarActions::saveTo(const juce::File& file)
{
    const auto error = processor.savePreset(file);
    if (error.isNotEmpty())
    {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon,
                                               ravo::presetTexts::saveErrorTitle, error, {}, &owner);
        return error;
    }

    const auto path = file.getFullPathName();
    presetBox.setCurrentPreset(path, false, true);
    processor.setCurrentPreset(path);
    return {};
}

juce::String PresetBarActions::currentPresetName() const
{
    const auto path = presetBox.getCurrentPresetPath();
    return juce::File::isAbsolutePath(path) ? juce::File(path).getFileNameWithoutExtension() : juce::String();
}

void PresetBarActions::deletePresetWithConfirmation()
{
    // The file is fixed when the question is asked: "next" or a menu choice while the box
    // is open must not redirect the answer to another preset.
    const auto path = presetBox.getCurrentPresetPath();
    const auto message =
        juce::String(ravo::presetTexts::deleteLead) + currentPresetName() + ravo::presetTexts::deleteEnd;

    juce::WeakReference<PresetBarActions> self(this);
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, ravo::presetTexts::deleteTitle,
                                       message, ravo::presetTexts::okButton, ravo::presetTexts::cancelButton,
                                       &owner,
                                       juce::ModalCallbackFunction::create(
                                           [self, path](int result)
                                           {
                                               if (self != nullptr && result == 1)
                                                   self->confirmDelete(path);
                                           }));
}

bool PresetBarActions::isDeletablePreset(const juce::String& path, const juce::File& presetsFolder)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) || !isRegularFile(path))
        return false;
    if (!juce::File(path).hasFileExtension("qnp"))
        return false;

    const auto file = canonicalPath(path);
    const auto folder = canonicalPath(presetsFolder.getFullPathName());
    return file.isNotEmpty() && folder.isNotEmpty() && juce::File(file).isAChildOf(juce::File(folder));
}

bool PresetBarActions::confirmDelete(const juce::String& path)
{
    const auto folder = presetsFolder != nullptr ? presetsFolder() : juce::File();
    const bool deleted = isDeletablePreset(path, folder) && juce::File(path).deleteFile();
    presetBox.rebuildPresetMenu(true);
    return deleted;
}

void PresetBarActions::copyPreset()
{
    processor.copyPresetToClipboard();
}

void PresetBarActions::pastePreset()
{
    processor.pastePresetFromClipboard();
    if (afterLoad != nullptr)
        afterLoad();
}
