#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the settings menu needs from the standalone program's main window: its audio and
// MIDI settings dialog. The standalone window derives from it; in a plug-in host no
// top-level window does, and the menu leaves the item out. Message thread.
class AudioSettingsHost
{
public:
    virtual ~AudioSettingsHost() = default;
    virtual void showAudioSettingsDialog() = 0;

    // The first top-level window on the desktop that is a host, or null.
    static AudioSettingsHost* find()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* host = dynamic_cast<AudioSettingsHost*>(desktop.getComponent(i)))
                return host;
        return nullptr;
    }
};
