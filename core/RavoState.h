#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <climits>
#include <memory>

class RavoProcessor;

// The processor's persistent formats: the state element that hosts keep in their
// projects, the preset files "*.qnp", the "Init" preset that seeds the parameter
// defaults and the clipboard copy of a preset. All are one XML element with more or
// fewer attributes. RavoProcessor's members of the same names forward here.
namespace ravo::state
{
// The tag of the state element; readers compare it ignoring case.
juce::String tagName();

// A file is taken as a preset only when its first presetCheckBytes contain this text
// (compared ignoring case).
juce::String presetMarker();
// savePreset checks that the file it wrote holds this text in its first presetCheckBytes.
juce::String saveCheckText();
constexpr int presetCheckBytes = 4096;

// How presets and clipboard copies are written: standard declaration, wrap 60, "\r\n".
juce::XmlElement::TextFormat presetFormat();

// Any thread, under the callback lock: every parameter in host order, "Version" and the
// effect order.
std::unique_ptr<juce::XmlElement> createStateXml(RavoProcessor& processor);

// Applies a state element (nullptr or another tag changes nothing). A preset
// (isPreset) leaves "Bypass" and the locked parameters alone. Processing is suspended
// throughout and the callback lock held while values change.
void loadStateXml(RavoProcessor& processor, const juce::XmlElement* element, bool isPreset);

// Host state: the element plus the preset path, the locks, the MIDI-learn table and the
// two editor pages.
void getStateInformation(RavoProcessor& processor, juce::MemoryBlock& destination);
// The outside texts a host state or a paste keeps beside the sound are held to these
// lengths, so that our own save of whatever was kept (every parameter beside them) is
// always read again: a longer value is dropped, and the rest of the state applies. A
// preset path is kept up to the system's longest path in UTF-8 bytes (PATH_MAX less its
// zero), as no longer one names a file; a lock list up to one name per parameter, each as
// long as a lock names it.
constexpr int maximumPresetPathBytes = PATH_MAX - 1;
constexpr int maximumLockedNames = 83;
constexpr int maximumLockedNameLength = 50;

// Applies a host state block. True when the block was a complete, readable state of
// ours and was applied; anything else (bytes cut short, another element, no element at
// all) changes nothing and gives false.
bool setStateInformation(RavoProcessor& processor, const void* data, int sizeInBytes);

// A preset save's outcome. `saved` when the new file is at its name, which then becomes
// the current preset; `message` is empty when all went well, else a text for the user:
// why nothing was saved, or, beside `saved`, that a power loss could still undo the save.
struct PresetSave
{
    bool saved = false;
    juce::String message;
};

// Message thread.
PresetSave savePreset(RavoProcessor& processor, const juce::File& file);
// Why a preset may not be saved at `file`, or an empty text when nothing is there or a
// regular file is, which the save replaces. Anything else at that name (a folder, a
// link, a device) is kept and the save refused.
juce::String presetSaveRefusal(const juce::File& file);
// Message thread. Reads the file through the checked reader, within maximumXmlBytes. A
// file that is missing, not a regular file, empty, oversized, unmarked or unreadable is
// refused, with the reason in words fit to show the person, and changes nothing; the
// path becomes the current preset only when the file was applied. An empty file name
// (none chosen) is refused too, and leaves no preset current.
juce::Result loadPreset(RavoProcessor& processor, const juce::File& file);
// Construction: "Init.qnp" in the presets folder becomes both the values and the defaults
// of every parameter; without it every parameter is set to its coded default.
void loadInitPreset(RavoProcessor& processor);

// The text a clipboard copy holds, and its reader (which, unlike a preset load, changes
// "Bypass" and the locked parameters too). The reader tells whether the text was a state
// element and was applied; then the current preset becomes the one it names ("Preset",
// empty in a copied sound); otherwise nothing changes.
juce::String createPresetText(RavoProcessor& processor);
bool loadPresetText(RavoProcessor& processor, const juce::String& text);

// Message thread: the system clipboard. The paste tells whether it was applied.
void copyPresetToClipboard(RavoProcessor& processor);
bool pastePresetFromClipboard(RavoProcessor& processor);
} // namespace ravo::state
