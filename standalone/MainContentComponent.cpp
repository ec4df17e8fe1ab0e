/*
 * Hosts the processor's editor in the standalone window and keeps the two the same size in both
 * directions. The constructor takes the editor from the plugin holder's processor, or a generic
 * editor in its place, and listens to its moves and resizes. An editor resize resizes this
 * component through handleMovedOrResized, unless shrinkEditorToRoom first makes the editor smaller
 * to fit the window's room. A window resize reaches the editor through resized(), and
 * preventResizingEditor stops the two from chasing each other. For a processor that may feed back,
 * the holder's shared mute-input Value is also followed, and a muted input brings up one prompt
 * offering the audio settings.
 */
#include "standalone/MainContentComponent.h"

namespace vortel
{
VortelStandaloneFilterWindow::MainContentComponent::MainContentComponent(
    VortelStandaloneFilterWindow& filterWindow)
    : owner(filterWindow)
{
    // The window must already own a plugin holder, because it is dereferenced without a check.
    auto& holder = *owner.getPluginHolder();
    // With no processor there is no editor. The component then stays empty, and its layout methods
    // return early.
    if (auto* processor = holder.processor.get())
    {
        juce::AudioProcessorEditor* created =
            processor->hasEditor() ? processor->createEditorIfNeeded() : nullptr;
        // A processor that offers an editor but returns none still gets a window it can
        // be played and set up from.
        editor.reset(created != nullptr ? created : new juce::GenericAudioProcessorEditor(*processor));
    }

    inputMutedValue.referTo(holder.getMuteInputValue());

    if (editor != nullptr)
    {
        editor->addComponentListener(this);
        // Sizing happens before the editor is added and shown. While this setSize runs,
        // preventResizingEditor is set, so resized() only positions the editor.
        handleMovedOrResized();
        addAndMakeVisible(editor.get());
    }

    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        // The component listens only when feedback is possible. Otherwise inputMuted stays false
        // and the prompt never appears.
        inputMutedValue.addListener(this);
        inputMuted = static_cast<bool>(inputMutedValue.getValue());
    }

    // The check runs once at construction, so an input that is muted at start prompts straight
    // away.
    inputMutedChanged(inputMuted);
}

VortelStandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener(this);
        // The listener is removed first, so deleting the editor does not call back here. The
        // processor is then told the editor is going before the unique_ptr deletes it.
        if (auto* processor = owner.getPluginHolder()->processor.get())
            processor->editorBeingDeleted(editor.get());
        editor = nullptr;
    }
}

void VortelStandaloneFilterWindow::MainContentComponent::resized()
{
    if (editor == nullptr)
        return;

    // This finds the point in the editor's untransformed space that lands on this component's
    // origin. For example, an editor translated by (10, 5) gets (-10, -5).
    const auto position = juce::Point<float>().transformedBy(editor->getTransform().inverted()).roundToInt();
    // A resize that started from the editor only repositions the editor. Sizing it back would feed
    // its change round again.
    if (preventResizingEditor)
        editor->setTopLeftPosition(position);
    else
        editor->setBoundsConstrained(editor->getLocalArea(this, getLocalBounds().toFloat())
                                         .withPosition(position.toFloat())
                                         .toNearestInt());
}

void VortelStandaloneFilterWindow::MainContentComponent::valueChanged(juce::Value& value)
{
    inputMutedChanged(static_cast<bool>(value.getValue()));
}

void VortelStandaloneFilterWindow::MainContentComponent::componentMovedOrResized(juce::Component&, bool, bool)
{
    handleMovedOrResized();
}

void VortelStandaloneFilterWindow::MainContentComponent::inputMutedChanged(bool newInputMutedValue)
{
    inputMuted = newInputMutedValue;

    auto* holder = owner.getPluginHolder();
    // The prompt shows only when there is an editor, feedback is possible, the input is muted and
    // no box is already open. promptPending is cleared only by Cancel; after OK no further prompt
    // appears while this component lives.
    if (editor == nullptr || !holder->getProcessorHasPotentialFeedbackLoop() || !inputMuted || promptPending)
        return;

    promptPending = true;
    // The box is asynchronous. If this component is deleted before the answer arrives, the
    // callback does nothing.
    juce::Component::SafePointer<MainContentComponent> safeThis(this);
    juce::NativeMessageBox::showOkCancelBox(
        juce::MessageBoxIconType::NoIcon, "Feedback Loop Prevention",
        "Audio input is muted to avoid feedback loop.\nDo you want to change your Audio Settings?", nullptr,
        juce::ModalCallbackFunction::create(
            [safeThis](int result)
            {
                if (safeThis == nullptr)
                    return;
                if (result != 0)
                    safeThis->owner.getPluginHolder()->showAudioSettingsDialog();
                else
                    safeThis->promptPending = false;
            }));
}

void VortelStandaloneFilterWindow::MainContentComponent::handleMovedOrResized()
{
    // The editor's own corner resizer knows nothing of the screen: an editor grown past
    // the display's user area is given back the largest size that fits, and that resize
    // comes back here.
    if (shrinkEditorToRoom())
        return;

    // The flag is set only for this setSize and restored afterwards.
    const juce::ScopedValueSetter<bool> preventing(preventResizingEditor, true);
    const auto area = getSizeToContainEditor();
    setSize(area.getWidth(), area.getHeight());
}

bool VortelStandaloneFilterWindow::MainContentComponent::shrinkEditorToRoom()
{
    auto* limits = editor != nullptr ? editor->getConstrainer() : nullptr;
    if (limits == nullptr)
        return false;

    const auto size = getSizeToContainEditor();
    const auto fitted = fitWithin(size, owner.getRoomForContent(), *limits);
    // An equal result means the editor already fits its room, so this component is sized to it
    // instead.
    if (fitted == size)
        return false;

    // This editor resize arrives back in componentMovedOrResized, which then sizes the content.
    editor->setSize(fitted.getWidth(), fitted.getHeight());
    return true;
}

juce::Rectangle<int> VortelStandaloneFilterWindow::MainContentComponent::getSizeToContainEditor() const
{
    if (editor == nullptr)
        return {};
    // This is the editor's bounds in this component's coordinates, transform included. For
    // example, a 400 by 300 editor scaled by 1.5 gives 600 by 450.
    return getLocalArea(editor.get(), editor->getLocalBounds());
}
} // namespace vortel
