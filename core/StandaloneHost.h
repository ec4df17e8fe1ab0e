#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ravo
{
// What the standalone program offers the editor: its main window implements this, so the
// editor's settings menu can open the audio and MIDI settings without knowing the
// program's classes. In a plug-in host no window implements it.
class StandaloneHost
{
public:
    virtual ~StandaloneHost() = default;

    // Opens the program's "Audio/MIDI Settings" dialog. Message thread.
    virtual void showAudioSettingsDialog() = 0;

    // The standalone main window among the desktop's top-level windows; none in a plug-in
    // host. Message thread.
    static StandaloneHost* find();
};
} // namespace ravo
