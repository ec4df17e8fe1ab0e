#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The fixed line captions of the panel: brackets that group controls under one caption,
// rules and a separator, all in the panel's unlit text colour. Each class draws one
// shape at the size the panel gives it. Passive (clicks pass through) and buffered to
// an image. Message thread.
class PanelCaption : public juce::Component
{
public:
    PanelCaption();
    ~PanelCaption() override = default;

    static constexpr juce::uint32 lineColour = 0xffc1c1c1;
    static constexpr float strokeThickness = 1.25f;

    // The lines this caption strokes at its size; empty for the filled ones.
    virtual juce::Path outline() const { return {}; }

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanelCaption)
};

// The bracket over the DCO's modulation faders and selector, with a stem down to the
// selector (144 x 62 on the panel).
class PWMT final : public PanelCaption
{
public:
    juce::Path outline() const override;
};

// The bracket over the sub-oscillator's fader (65 x 32).
class SUBOSCT final : public PanelCaption
{
public:
    juce::Path outline() const override;
};

// The bracket joining the VCF's two envelope switches (84 x 130).
class ENVT final : public PanelCaption
{
public:
    juce::Path outline() const override;
};

// The bracket over the bend knobs, open where the "PITCH" caption stands (138 x 17).
class PITCHT final : public PanelCaption
{
public:
    juce::Path outline() const override;
};

// PITCHT mirrored, over the modulation knobs (138 x 17).
class MODT final : public PanelCaption
{
public:
    juce::Path outline() const override;
};

// The marks around the octave switch (56 x 23).
class OCTAVET final : public PanelCaption
{
public:
    juce::Path outline() const override;
};

// The hook from "Monophonic" to "Legato" (32 x 8).
class MONOLEGATOT final : public PanelCaption
{
public:
    juce::Path outline() const override;
};

// A short horizontal rule (34 x 2).
class HORIZONTALT final : public PanelCaption
{
public:
    void paint(juce::Graphics& g) override;
};

// The upright separator left of the EXTRA page, a line with a faint shadow (4 x 162).
class ExtraSeparator final : public PanelCaption
{
public:
    static constexpr juce::uint32 shadowColour = 0xff7c7c7c;
    static constexpr float shadowAlpha = 0.4f;

    void paint(juce::Graphics& g) override;
};
} // namespace vortel
