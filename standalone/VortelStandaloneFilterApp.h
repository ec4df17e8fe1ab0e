#pragma once

#include "standalone/QuitSignalRouter.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/VortelStandaloneFilterWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vortel
{
// The standalone program "RAVO": owns the settings file and the one main window, opens
// the window at start, saves the processor state when the system asks the program to
// quit (also on SIGINT and SIGTERM), and writes the settings file at shutdown, saying on
// standard error when it cannot (the file then keeps what it held). Its callbacks run on
// the message thread; the signals reach it there through the quit signal router.
class VortelStandaloneFilterApp final : public juce::JUCEApplication
{
public:
    VortelStandaloneFilterApp();
    ~VortelStandaloneFilterApp() override;

    const juce::String getApplicationName() override { return "RAVO"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override;

    // Creates the main window; the caller owns it.
    virtual VortelStandaloneFilterWindow* createWindow();

    VortelStandaloneFilterWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    // The settings file's values, or, for a run whose file is unusable and could not be
    // moved aside, settings held in memory only. None before initialise.
    std::unique_ptr<StandaloneSettings> settings;
    std::unique_ptr<VortelStandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitSignalRouter> quitSignals;
};
} // namespace vortel
