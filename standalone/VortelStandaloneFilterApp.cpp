#include "standalone/VortelStandaloneFilterApp.h"

#include "standalone/StandaloneSettingsFile.h"

#include <iostream>

namespace vortel
{
namespace
{
constexpr int quitRetryDelayMs = 100;
} // namespace

VortelStandaloneFilterApp::VortelStandaloneFilterApp() = default;

VortelStandaloneFilterApp::~VortelStandaloneFilterApp()
{
    quitSignals = nullptr;
    mainWindow = nullptr;
    settings = nullptr;
}

VortelStandaloneFilterWindow* VortelStandaloneFilterApp::createWindow()
{
    return new VortelStandaloneFilterWindow(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        settings.get());
}

void VortelStandaloneFilterApp::initialise(const juce::String&)
{
    // A damaged settings file, or one from another version, is moved aside, so that the
    // program starts on defaults; a usable one is read once, here. One that cannot be moved
    // is neither read further nor written over.
    const auto settingsFile = StandaloneSettingsFile::defaultFile(getApplicationName());
    auto found = StandaloneSettingsFile::setAsideIfUnusable(settingsFile);
    if (found.movedTo != juce::File())
    {
        std::cerr << "RAVO: the settings file could not be used; it was moved to "
                  << found.movedTo.getFullPathName().toStdString() << "; starting with default settings\n";
    }
    else if (found.leftInPlace)
    {
        std::cerr << "RAVO: the settings file " << settingsFile.getFullPathName().toStdString()
                  << " could not be used, nor moved aside; starting with default settings, which are not "
                     "saved\n";
    }
    settings = std::make_unique<StandaloneSettings>(found.leftInPlace ? juce::File() : settingsFile,
                                                    std::move(found.content));
    settings->setValue(StandaloneSettingsFile::formatKey, StandaloneSettingsFile::formatVersion);

    quitSignals = std::make_unique<QuitSignalRouter>(
        []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });

    mainWindow.reset(createWindow());
    mainWindow->setVisible(true);
}

void VortelStandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;
    if (settings == nullptr)
        return;

    // Written whole or not at all: a file that could not be written keeps the settings of
    // the last save. A new file in place whose folder was not flushed holds these settings,
    // which a power loss may still undo.
    if (const auto saved = settings->saveIfNeeded(); saved.inPlace)
        std::cerr << "RAVO: the settings were saved, but a power loss could still undo the save: "
                  << saved.getErrorMessage().toStdString() << "\n";
    else if (saved.failed())
        std::cerr << "RAVO: the settings could not be saved, and the settings file keeps those saved before: "
                  << saved.getErrorMessage().toStdString() << "\n";
}

void VortelStandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(quitRetryDelayMs,
                                    []
                                    {
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
    }
    else
    {
        quit();
    }
}

} // namespace vortel
