#pragma once

// A processor with its editor open, for the tests of the editor and its window. The
// editor is made through the processor's factory, as hosts make it.
#include "core/RavoProcessor.h"
#include "editor/RavoEditor.h"
#include "editor/RavoPluginWindow.h"
#include "support/GuiTestSupport.h"

#include <memory>

namespace ravo::test
{
struct OpenEditor
{
    // The stored window scale is set before the editor opens.
    explicit OpenEditor(double storedScale = 1.0)
    {
        processor.setWindowSize(storedScale);
        editor.reset(dynamic_cast<RavoEditor*>(processor.createEditorIfNeeded()));
    }

    ~OpenEditor() { editor.reset(); }

    RavoEditor& view() { return *editor; }
    RavoPluginWindow& window() { return editor->getPluginWindow(); }

    RavoProcessor processor;
    std::unique_ptr<RavoEditor> editor;
};

// The window size stored in the product settings file, or -1 when none is stored.
inline double storedWindowSize()
{
    vortel::GlobalSettings settings;
    settings.loadProduct();
    return settings.getProductDouble("WindowSize", -1.0);
}

inline void forgetStoredSettings()
{
    vortel::GlobalSettings settings;
    settings.getProductSettingsFile().deleteFile();
}

// Every test of one program shares one temporary home, and every processor reads the
// settings files there when it is made: a brightness a test stored would brighten the
// pictures of every later test. Declared before the processor it guards, this removes
// both files before that processor is made and again after it is gone.
struct NoStoredSettings
{
    NoStoredSettings() { forget(); }
    ~NoStoredSettings() { forget(); }

    static void forget()
    {
        vortel::GlobalSettings settings;
        settings.getProductSettingsFile().deleteFile();
        settings.getGlobalSettingsFile().deleteFile();
    }
};

// Counts a processor's announcements of state changes that are no parameter, which the
// format wrappers pass on to the host ("the project needs saving"). Listens while it lives.
struct StateEditCounter final : juce::AudioProcessorListener
{
    explicit StateEditCounter(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~StateEditCounter() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    juce::AudioProcessor& processor;
    int count = 0;
};
} // namespace ravo::test
