#pragma once

#include "core/GlobalSettings.h"
#include "editor/MainPanelLayout.h"
#include "editor/PresetBarActions.h"
#include "editor/RoutingWindow.h"
#include "gui/AboutWindow.h"
#include "gui/ClickArea.h"
#include "gui/ComboboxSubmenu.h"
#include "gui/LoadingOverlay.h"
#include "gui/NotificationWindow.h"
#include "gui/PanelCaptions.h"
#include "gui/ParameterBinding.h"
#include "gui/RoundedBox.h"
#include "gui/ScaleMarks.h"
#include "gui/SectionBox.h"
#include "gui/SelectorTriangle.h"
#include "gui/TextureOverlay.h"
#include "gui/VortelBox.h"
#include "gui/VortelButton.h"
#include "gui/VortelKnob.h"
#include "gui/VortelLabel.h"
#include "gui/VortelMidiKeyboardComponent.h"
#include "gui/VortelTopNotificationAmount.h"
#include "gui/WaveformIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class RavoProcessor;
class RavoEditor;

// The editor's one child and the whole visible interface: the top bar, the synthesizer
// panel with its sections and controls, the effects routing window, the on-screen
// keyboard and the overlays. Laid out once in absolute coordinates of the 1200 x 625
// design space; the editor scales it as a whole. Its controls reach their parameters
// through one ControlBindings; it hears their action messages, drives the two levers
// and pulls every control's state from the parameters on its refresh timer.
// Message thread only.
class RavoPluginWindow final : public juce::Component,
                               public juce::MultiTimer,
                               public juce::Slider::Listener,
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

    // The two levers: they write the engine's bend and wheel, not a parameter.
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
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
    void buildLinksMenu();
    const juce::PopupMenu& getLinksMenu() const noexcept { return linksMenu; }
    void buildMainPanel();
    void buildSettingsMenu();

    // The options button's action: builds the settings menu and opens it at the button.
    void showSettingsMenu();
    // Shows the loading veil and has the shared store remake its pictures with the
    // processor's brightness and contrast; the top bar and the panel are then rebuilt.
    void applyBrightnessContrast();
    // The notifications button's action: lists the records and clears the badge.
    void showNotifications();

    // The settings menu as last built, and the overlays (tests).
    const juce::PopupMenu& getSettingsMenu() const noexcept { return settingsMenu; }
    vortel::AboutWindow& getAboutWindow() noexcept { return aboutWindow; }
    vortel::NotificationWindow& getNotificationWindow() noexcept { return notificationWindow; }
    vortel::VortelTopNotificationAmount& getNotificationBadge() noexcept { return notificationBadge; }
    vortel::LoadingOverlay& getLoadingOverlay() noexcept { return loadingOverlay; }
    vortel::VortelButton& getNotificationsButton() noexcept { return notificationsButton; }
    vortel::VortelButton& getOptionsButton() noexcept { return optionsButton; }

    static constexpr int designWidth = 1200;
    static constexpr int designHeight = 625;
    static constexpr int refreshTimer = 0;
    static constexpr int lockTimer = 1;

    // The control a layout entry made, or null (tests and the refresh).
    juce::Component* controlFor(const ravo::layout::ControlLayout& entry) const;

    // Whether accelerated painting is attached to the window, and whether its context
    // is running (it runs while the window is showing). Tests.
    bool isOpenGLAttached() const noexcept { return openGLContext.getTargetComponent() != nullptr; }
    bool isOpenGLRunning() const noexcept { return openGLContext.isAttached(); }

    // The panel's page groups and pages (the refresh cycle and the click actions switch
    // them): the envelope of the envelope section, and the page of the lower panel.
    void updatePageVisibility();
    void updateEnvelopeCaption();
    // Colours the scale numbers and option labels after the parameters.
    void refreshFromParameters(bool force);
    // Rebuilds the processor's locked-parameter list (and its text) from the controls.
    void updateLockedParameterList();

    // Scale marks beside a fader and the next n - 1 of its row, and around a knob.
    void addSliderIncrements(juce::Component& slider, int n);
    void addKnobIncrements(juce::Component& knob);

    // The control lists in creation order: the 53 parameter knobs; the power button, then
    // the 23 parameter buttons; the four boxes.
    const juce::Array<vortel::VortelKnob*>& getKnobList() const noexcept { return knobList; }
    const juce::Array<vortel::VortelButton*>& getButtonList() const noexcept { return buttonList; }
    const juce::Array<vortel::VortelBox*>& getBoxList() const noexcept { return boxList; }
    vortel::VortelKnob& getBendLever() noexcept { return *bendLever; }
    vortel::VortelKnob& getModLever() noexcept { return *modLever; }
    RoutingWindow& getRoutingWindow() noexcept { return routingWindow; }
    vortel::VortelMidiKeyboardComponent& getKeyboard() noexcept { return keyboard; }
    const vortel::TextureOverlay& getTextureOverlay() const noexcept { return textureOverlay; }
    // Every label of the panel and the top bar, in creation order.
    std::vector<vortel::VortelLabel*> getLabels() const;

    // The preset bar (PresetBar.cpp): the selector, its actions (the settings menu's copy
    // and paste among them) and the dice, which sets new random values through the
    // knobs and buttons of the panel.
    vortel::ComboboxSubmenu& getPresetBox() noexcept { return presetBox; }
    PresetBarActions& getPresetActions() noexcept { return *presetActions; }
    void randomizePatch();

    // Saves the processor's window settings to the product settings file after a choice
    // (SettingsMenu.cpp) or a resize. A save that failed is told in a message over the
    // window, once per file until a save of it goes through (ravo::SettingsSaveNotices).
    void saveProductSettings();

private:
    // One scale-label set (the numbers beside a continuous control) or option-label set
    // (the labels of a switch's options), with the value it was last coloured for.
    struct LabelSet
    {
        // When the refresh colours a set.
        enum class When
        {
            always,
            extraPageOnly,
            fxPageOnly,
            never
        };

        LabelSet(juce::RangedAudioParameter* p, std::vector<vortel::VortelLabel*> l, bool o)
            : parameter(p), labels(std::move(l)), options(o)
        {
        }

        // The lastIndex of an option set that has never been coloured.
        static constexpr int neverColoured = -2;

        // The parameter the set shows, which its option labels' clicks write.
        juce::RangedAudioParameter* parameter;
        std::vector<vortel::VortelLabel*> labels;
        bool options;
        float lastValue = -1.0f;
        int lastIndex = -1;
        // The row's rules (ControlLayout), or the rules of a set that follows something else.
        When when = When::always;
        bool reversed = false;
        bool recolourWhenForced = false;
        bool clickIsGesture = false;
        // The second envelope's parameter for the envelope's scale sets, with its own
        // remembered value.
        const juce::RangedAudioParameter* secondParameter = nullptr;
        float secondLastValue = -1.0f;
        // For sets that follow something else than their parameter: the lit label or -1.
        std::function<int()> litLabel;
    };

    // The two waveform symbols of a two-way switch, lit after its state; a click on one
    // selects its state.
    struct IconPair
    {
        juce::RangedAudioParameter* parameter;
        vortel::WaveformIcon* first;
        vortel::WaveformIcon* second;
        bool recolourWhenForced;
        int lastState = -1;
    };

    // A label made by the panel builder, waiting for the styling pass.
    struct PendingLabel
    {
        vortel::VortelLabel* label;
        ravo::layout::LabelLayout entry;
        juce::Component* parent;
    };

    // The builder's steps (MainPanel.cpp).
    void addPageButtons();
    void addEffectsMaster();
    void addEffectsArea();
    void removeLabels();
    void addAllLabels();
    void addClickAreas();
    void addKeyboard();
    void addSection(vortel::SectionBox& section, const ravo::layout::SectionLayout& entry);
    void addControl(const ravo::layout::ControlLayout& entry, juce::Component& parent,
                    juce::Array<juce::Component*>* pageList);
    void addDecorations(const ravo::layout::ControlLayout& entry, juce::Array<juce::Component*>* pageList,
                        bool labelPass);
    void addLabels(const ravo::layout::ControlLayout& entry, juce::Component& parent,
                   juce::Array<juce::Component*>* pageList);
    vortel::VortelLabel& makeLabel(const ravo::layout::LabelLayout& entry, juce::Component& parent,
                                   juce::Array<juce::Component*>* pageList);
    void knobPass();
    void buttonPass();
    void styleLabels();
    juce::Image imageNamed(const char* name) const;
    void applyLockList();
    // The preset bar's click actions and listener, installed by every buildTopBar.
    void wirePresetBar();
    // After a preset load or a paste: the knobs, the effect order and the buttons follow.
    void presetLoaded();
    static vortel::ComboboxSubmenu::FolderSource presetsFolderSource();

    // The refresh (WindowRefresh.cpp): the label sets' rules, the steps of timer 0.
    void prepareLabelRefresh();
    void refreshControls();
    void refreshPageIndicators(int page);
    void refreshRateInterval(vortel::VortelKnob* knob, const juce::RangedAudioParameter* sync, int& lastSync,
                             double syncedInterval);
    void refreshEffectModules();
    void refreshTexture();
    void updateScaleLabels(LabelSet& set, float value, float& remembered, bool force, int n);
    void updateOptionLabels(LabelSet& set, bool force);
    void colourLabel(vortel::VortelLabel& label, float level);

    // The settings menu's parts (SettingsMenu.cpp), in menu order.
    juce::PopupMenu globalSettingsMenu();
    std::unique_ptr<juce::Drawable> cogsIcon() const;
    juce::PopupMenu midiChannelMenu();
    juce::PopupMenu::Item extendedRangeItem();
    juce::PopupMenu clipboardMenu();
    juce::PopupMenu::Item notificationsItem();
    juce::PopupMenu::Item leftHandedMouseItem();
    juce::PopupMenu::Item accelerationItem();
    juce::PopupMenu pictureMenu();
    juce::PopupMenu pictureStepMenu(float current, void (*set)(RavoProcessor&, float));
    juce::PopupMenu windowSizeMenu();
    // The save of the maker-wide settings file after a choice, told as saveProductSettings'.
    void saveMakerWideSettings();
    void tellIfNotSaved(const vortel::CheckedFileWriter::Outcome& saved, const juce::File& file);

    // The panel's click actions (PanelClickActions.cpp).
    void installClickActions();
    void selectOption(juce::RangedAudioParameter* parameter, float value, bool withGesture);
    void effectsMasterClicked();

    // Declared before the controls that hold it as their listener.
    vortel::ControlBindings controlBindings;
    vortel::LoadingOverlay loadingOverlay;
    vortel::AboutWindow aboutWindow;
    vortel::NotificationWindow notificationWindow;
    juce::ImageComponent backgroundImage;
    juce::PopupMenu linksMenu;
    juce::PopupMenu settingsMenu;
    // The top bar's icons, an "on" and an "off" picture for each of eight buttons.
    std::array<juce::Image, 16> topBarIcons;
    std::unique_ptr<juce::Drawable> logoDrawable, titleDrawable;
    vortel::VortelTopBox presetBoxFrame, rightBoxFrame;
    vortel::VortelTopNotificationAmount notificationBadge;
    // The preset selector, on a settings store of its own for the presets folder.
    vortel::ComboboxSubmenu presetBox{presetsFolderSource()};
    vortel::VortelButton logoButton, prevButton, nextButton, saveButton, deleteButton, randomButton,
        notificationsButton, optionsButton, powerButton;

    juce::Array<vortel::VortelKnob*> knobList;
    // The panel's knobs, faders, selector switches and the two levers, in creation order.
    std::array<vortel::VortelKnob, ravo::layout::knobPoolSize> knobs;
    juce::Array<vortel::VortelButton*> buttonList;
    // The panel's switches, the three page buttons and the effects master switch.
    std::array<vortel::VortelButton, ravo::layout::buttonPoolSize> buttons;
    // The sub-oscillator octave, LFO wave, voices and unison boxes, each over its frame.
    std::array<vortel::VortelBox, ravo::layout::boxPoolSize> boxes;
    std::array<vortel::RoundedBox, ravo::layout::boxPoolSize> boxFrames;
    vortel::TextureOverlay textureOverlay;
    std::array<vortel::SectionBox, 11> sections;
    vortel::SelectorTriangle envelopeSelector;
    vortel::PWMT pwmCaption;
    vortel::SUBOSCT subOscCaption;
    vortel::ENVT envelopeCaption;
    vortel::PITCHT pitchCaption;
    vortel::MODT modCaption;
    vortel::OCTAVET octaveCaption;
    vortel::MONOLEGATOT monoLegatoCaption;
    vortel::HORIZONTALT horizontalCaption;
    vortel::ExtraSeparator extraSeparator;
    std::array<vortel::WaveformIcon, 3> dcoWaveIcons;
    // The clickable symbols beside the two-way switches, two per switch in table order.
    std::array<vortel::WaveformIcon, 4> optionIcons;
    juce::Array<juce::Component*> wheelAreaList, extraPageList;
    juce::ImageComponent effectsBackground;
    RoutingWindow routingWindow;
    // The sync states last applied to the three synchronisable rate knobs.
    int lastEchoSync = -1, lastLfoSync = -1, lastArpeggiatorSync = -1;
    vortel::VortelKnob* lfoRateKnob = nullptr;
    vortel::VortelKnob* arpeggiatorRateKnob = nullptr;
    std::vector<IconPair> iconPairs;
    // The "Age" value the texture was last drawn for.
    float lastAge = -1.0f;
    juce::Array<vortel::VortelBox*> boxList;
    std::array<vortel::ClickArea, 6> clickAreas;
    // The labels by style, their refresh sets and the scale marks.
    juce::OwnedArray<vortel::VortelLabel> captionLabels, scaleLabels, optionLabels, smallCaptionLabels,
        pageLabels, effectsLabelList, moduleLabels;
    std::vector<LabelSet> labelSets;
    std::vector<PendingLabel> pendingLabels;
    juce::OwnedArray<vortel::SliderIncrements> sliderMarks;
    juce::OwnedArray<vortel::KnobIncrements> knobMarks;
    bool labelsBuilt = false;

    juce::TooltipWindow tooltipWindow{nullptr, 700};
    juce::ImageComponent bendWheelFrame, modWheelFrame;
    juce::Random random;
    vortel::GlobalSettings globalSettings;
    // The preset bar's actions; they own the save dialog while it is open.
    std::unique_ptr<PresetBarActions> presetActions;
    RavoProcessor* processor;
    RavoEditor* editor;
    juce::OpenGLContext openGLContext;
    vortel::VortelMidiKeyboardComponent keyboard;

    // The two levers among the knobs, told apart by identity; the page buttons and the
    // effects master among the buttons; the envelope section.
    vortel::VortelKnob* bendLever = nullptr;
    vortel::VortelKnob* modLever = nullptr;
    std::array<vortel::VortelButton*, 3> pageButtons{};
    vortel::VortelButton* effectsMaster = nullptr;
    vortel::SectionBox* envelopeSection = nullptr;
    std::array<vortel::VortelKnob*, 8> envelopeFaders{};
    vortel::VortelKnob* echoRateKnob = nullptr;
    // What the panel builder has used and made so far.
    std::size_t knobsUsed = 0, buttonsUsed = 0, boxesUsed = 0, optionIconsUsed = 0;
    std::vector<std::pair<const ravo::layout::ControlLayout*, juce::Component*>> builtControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RavoPluginWindow)
};
