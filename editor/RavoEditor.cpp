#include "editor/RavoEditor.h"

#include "core/RavoProcessor.h"
#include "editor/RavoPluginWindow.h"
#include "gui/GuiConstants.h"

RavoEditor::RavoEditor(RavoProcessor& owner)
    : juce::AudioProcessorEditor(owner), ravoProcessor(&owner),
      pictureLease(owner.getSharedData()->leasePictures())
{
    setLookAndFeel(&owner.getLookAndFeel());
    setResizable(true, true);
    setResizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio(aspectRatio);

    // Truncated toward zero: a stored 0.75 gives 900 x 468.
    const double stored = owner.getWindowSize();
    setSize(static_cast<int>(stored * designWidth), static_cast<int>(stored * designHeight));
    setOpaque(true);

    pluginWindow = std::make_unique<RavoPluginWindow>(&owner, this);
    addAndMakeVisible(*pluginWindow);
    applyScale();

    if (resizableCorner != nullptr)
        resizableCorner->addMouseListener(this, true);
    pluginWindow->addMouseListener(this, true);
}

RavoEditor::~RavoEditor()
{
    setLookAndFeel(nullptr);
    stopTimer();
    pluginWindow.reset();
    pictureLease.reset();
}

void RavoEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(vortel::colours::windowBackground));
}

void RavoEditor::resized()
{
    applyScale();
}

void RavoEditor::applyScale()
{
    // The resize made by the constructor's setSize comes before the window exists.
    if (pluginWindow == nullptr)
        return;

    const double scale =
        juce::jlimit(minimumScale, maximumScale, getWidth() / static_cast<double>(designWidth));
    ravoProcessor->setWindowSize(scale);
    pluginWindow->setTransform(juce::AffineTransform::scale(static_cast<float>(scale)));
    pluginWindow->setTopLeftPosition(0, 0);

    // A running timer keeps its period: the first resize of a series decides when the
    // save happens, and a pending corner reset is not turned into a plain save.
    if (!isTimerRunning())
        startTimer(saveDelayMs);
}

void RavoEditor::mouseDown(const juce::MouseEvent& event)
{
    if (resizableCorner != nullptr && event.eventComponent == resizableCorner.get() &&
        event.getNumberOfClicks() >= 2)
        startTimer(cornerResetDelayMs);
}

void RavoEditor::timerCallback()
{
    if (getTimerInterval() == cornerResetDelayMs)
    {
        ravoProcessor->setWindowSize(1.0);
        setSize(designWidth, designHeight);
        repaint();
        pluginWindow->repaint();
    }
    pluginWindow->saveProductSettings();
    stopTimer();
}
