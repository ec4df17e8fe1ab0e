#pragma once

#include "core/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>

class RavoProcessor;
class RavoEditor;

// The editor's one child and the whole visible interface: the top bar, the synthesizer
// panel with its sections and controls, the effects routing window, the on-screen
// keyboard and the overlays. Laid out once in absolute coordinates of the 1200 x 625
// design space; the editor scales it as a whole. It is the listener of every control it
// creates and pulls every control's state from the parameters on its refresh timer.
// Message thread only.
class RavoPluginWindow final : public juce::Component,
                               public juce::MultiTimer,
                               public juce::Slider::Listener,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener,
                               public juce::ChangeListener,
                               public juce::ActionListener,
                               public juce::OpenGLRenderer
{
public:
    RavoPluginWindow(RavoProcessor* processor, RavoEditor* editor);
    ~RavoPluginWindow() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // Timer 0 refreshes the controls from the parameters; timer 1 applies the stored
    // parameter locks once, a second after the panel is built.
    void timerCallback(int timerId) override;

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void actionListenerCallback(const juce::String& message) override;

    // Painting is the framework's own; the accelerated context needs no drawing of ours.
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    // The builders the constructor runs; the top bar and the panel run again after a
    // brightness or contrast change.
    void loadWindowImages();
    void buildTopBar();
    void buildMainPanel();
    void buildSettingsMenu();

    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 625;
    static constexpr int refreshTimer = 0;
    static constexpr int lockTimer = 1;

    // Whether accelerated painting is attached (tests).
    bool isOpenGLAttached() const noexcept { return openGLContext.isAttached(); }

private:
    juce::ImageComponent backgroundImage;
    juce::PopupMenu linksMenu;
    juce::PopupMenu settingsMenu;
    // The top bar's icons, an "on" and an "off" picture for each of eight buttons.
    std::array<juce::Image, 16> topBarIcons;
    std::unique_ptr<juce::Drawable> logoDrawable, titleDrawable;

    juce::TooltipWindow tooltipWindow{nullptr, 700};
    juce::Random random;
    GlobalSettings globalSettings;
    std::unique_ptr<juce::FileChooser> fileChooser;
    RavoProcessor* processor;
    RavoEditor* editor;
    juce::OpenGLContext openGLContext;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RavoPluginWindow)
};
