#include "standalone/VortelStandaloneFilterApp.h"

#include "standalone/StandaloneSettingsFile.h"

#include <iostream>

namespace vortel
{
namespace
{
constexpr int quitRetryDelayMs = 100;
} // namespace

VortelStandaloneFilterApp::VortelStandaloneFilterApp()
{
    appProperties.setStorageParameters(StandaloneSettingsFile::options("RAVO"));
}

VortelStandaloneFilterApp::~VortelStandaloneFilterApp()
{
    quitSignals = nullptr;
    mainWindow = nullptr;
    appProperties.closeFiles();
}

VortelStandaloneFilterWindow* VortelStandaloneFilterApp::createWindow()
{
    return new VortelStandaloneFilterWindow(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        settings());
}

juce::PropertiesFile* VortelStandaloneFilterApp::settings()
{
    return unsavedSettings != nullptr ? unsavedSettings.get() : appProperties.getUserSettings();
}

void VortelStandaloneFilterApp::initialise(const juce::String&)
{
    // A damaged settings file, or one from another version, is moved aside before it is
    // opened, so that the program starts on defaults. One that cannot be moved is never
    // opened: the framework's loader would parse it without our guards, and a save would
    // overwrite it.
    const auto settingsFile = appProperties.getStorageParameters().getDefaultFile();
    const auto found = StandaloneSettingsFile::setAsideIfUnusable(settingsFile);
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
        unsavedSettings = StandaloneSettingsFile::inMemoryOnly(getApplicationName());
    }

    if (auto* current = settings())
        current->setValue(StandaloneSettingsFile::formatKey, StandaloneSettingsFile::formatVersion);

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
    appProperties.saveIfNeeded();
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
