#pragma once

#include "gui/X11EventWaker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class RavoProcessor;
class RavoPluginWindow;

// The editor the processor hands to the host: a shell that shows the one plug-in window,
// laid out in a 1200 x 625 design space, scaled as a whole to whatever size the host or
// the corner resizer gives it. It keeps the scale in the processor's window size setting
// and has the processor save its window settings a moment after every change of size.
// Message thread only.
class RavoEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit RavoEditor(RavoProcessor& owner);
    ~RavoEditor() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The window it shows (tests and the standalone window look inside).
    RavoPluginWindow& getPluginWindow() noexcept { return *pluginWindow; }

    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 625;
    static constexpr double minimumScale = 0.5;
    static constexpr double maximumScale = 2.0;
    static constexpr double aspectRatio = 1.92;
    static constexpr int minimumWidth = 600, minimumHeight = 312;
    static constexpr int maximumWidth = 2400, maximumHeight = 1250;
    // The delay of the settings save after a resize, and of the return to the design
    // size after a double-click on the corner; the timer's period tells them apart.
    static constexpr int saveDelayMs = 1500;
    static constexpr int cornerResetDelayMs = 100;

private:
    void timerCallback() override;
    void applyScale();

    RavoProcessor* ravoProcessor;
    // The editor's share of the process's decoded pictures, taken before the window
    // builds its controls and given back after it has gone: the last editor to close
    // lets the pictures go.
    std::shared_ptr<void> pictureLease;
    std::unique_ptr<RavoPluginWindow> pluginWindow;
    // A click on one of the window's menus, or the exposure of a part of it, can wait in
    // the framework's X queue after one of the framework's own round trips until something
    // else arrives: the waker has such events handled at once. Every editor in the process
    // shares its one timer.
    vortel::X11EventWaker eventWaker{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RavoEditor)
};
