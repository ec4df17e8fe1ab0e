#pragma once

#include "standalone/VortelStandaloneFilterWindow.h"

namespace vortel
{
// The window's content: exactly as large as the processor's editor, which it owns. It
// follows the editor's size, and gives the editor the window's size when the user
// resizes the window. Message thread.
class VortelStandaloneFilterWindow::MainContentComponent final : public juce::Component,
                                                                 private juce::Value::Listener,
                                                                 private juce::ComponentListener
{
public:
    explicit MainContentComponent(VortelStandaloneFilterWindow& filterWindow);
    ~MainContentComponent() override;

    void resized() override;
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    void valueChanged(juce::Value& value) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void inputMutedChanged(bool newInputMutedValue);
    void handleMovedOrResized();
    // Makes an editor larger than the room on the display smaller; true when it did.
    bool shrinkEditorToRoom();
    juce::Rectangle<int> getSizeToContainEditor() const;

    VortelStandaloneFilterWindow& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMutedValue;
    bool inputMuted = false;
    bool promptPending = false;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainContentComponent)
};
} // namespace vortel
