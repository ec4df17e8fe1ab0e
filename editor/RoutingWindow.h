#pragma once

#include "gui/DraggingHandCursor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class RavoProcessor;

// The effects area of the panel's third page: one panel per effect, side by side in the
// order the audio thread runs them. Each panel (a Module) is the parent of its effect's
// switch and knobs, which the main panel places into it; a grey layer covers a panel
// whose effect is off. Message thread only.
class RoutingWindow final : public juce::Component,
                            public juce::ChangeBroadcaster,
                            public juce::ActionBroadcaster
{
public:
    class Module;

    explicit RoutingWindow(RavoProcessor& processor);
    ~RoutingWindow() override;

    // The module of an effect id (0 echo, 1 drive, 2 phaser, 3 spring).
    Module& getModule(int effectId);

    // Lays the modules out again after a preset load changed the processor's order.
    void syncOrderFromProcessor();
    // Moves the modules after module m was dragged to the insertion point in its slot
    // (m may be null: the others only finish their glides); writeBack puts the new order
    // into the processor.
    void moveModuleToSlot(Module* m, bool writeBack);
    // The slot of each effect id as last laid out (tests and the window).
    const std::array<int, 4>& getSlotToModule() const noexcept { return slotToModule; }

    // Whether an order holds each of the ids 0 to 3 exactly once. The state accepts any
    // integer in each slot; the window lays out only such a permutation and shows the
    // default order for anything else.
    static bool isPermutation(const std::array<int, 4>& order) noexcept;
    // The insertion point (0 to 4) of a module whose left edge is at x.
    static int insertionPointAt(int x) noexcept;
    // Notes each effect's enable state; the window then shows the disabled layers.
    void updateModuleStates();

    void mouseDown(const juce::MouseEvent&) override {}
    void paint(juce::Graphics&) override {}

    static constexpr int moduleWidth = 230;
    static constexpr int moduleHeight = 152;
    static constexpr int moduleTop = 5;

    class Module final : public juce::Component, private juce::Timer
    {
    public:
        // The grey cover of a switched-off effect.
        struct DisabledLayer final : juce::Component
        {
            void paint(juce::Graphics& g) override;
        };

        Module(const juce::String& moduleName, RoutingWindow& window);
        ~Module() override;

        void resized() override;
        void paint(juce::Graphics&) override {}
        void mouseMove(const juce::MouseEvent&) override {}
        void mouseEnter(const juce::MouseEvent&) override {}
        void mouseExit(const juce::MouseEvent&) override {}
        // Dragging sideways (not while ctrl is held) moves the module between the slots;
        // the others make room while it moves, and the release writes the order.
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;

        juce::ComponentAnimator animator;
        DisabledLayer disabledLayer;
        const int top = moduleTop;
        // The slot 0 to 3 at rest; while dragged, the insertion point 0 to 4 last computed.
        int slot = 0;
        int dragStartSlot = 0;
        bool dragging = false;
        juce::ImageComponent panelImage;
        bool enabledState = true;
        juce::RangedAudioParameter* enableParameter = nullptr;
        RoutingWindow* owner;

    private:
        // Every 30 ms while dragged: the insertion point of the current position.
        void timerCallback() override;
        static bool ctrlHeld();

        juce::ComponentDragger dragger;
    };

private:
    // The processor's order when it is a permutation, else the default order.
    std::array<int, 4> usableOrder(bool& valid) const;
    void initModuleSlots();
    void layoutModules(bool writeBack, int durationMs);
    juce::Rectangle<int> boundsOfSlot(int slot) const;

    // Shared by the four modules; made before them.
    juce::MouseCursor dragCursor = vortel::makeDraggingHandCursor();
    Module echo{"ECHO", *this}, drive{"DRIVE", *this}, phaser{"PHASER", *this}, spring{"SPRING", *this};
    std::array<Module*, 4> modules{&echo, &drive, &phaser, &spring};
    std::array<int, 4> slotToModule{0, 1, 2, 3};
    RavoProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RoutingWindow)
};
