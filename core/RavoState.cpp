#include "core/RavoState.h"

#include "boundary/CheckedFileReader.h"
#include "boundary/CheckedFileWriter.h"
#include "boundary/FileKind.h"
#include "boundary/SafeXml.h"
#include "core/RavoProcessor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_set>

namespace ravo::state
{
namespace
{
const char* const stateVersion = "1.0.0";
const char* const stateTagSuffix = "_SETTINGS";
const char* const initPresetFileName = "Init.qnp";
constexpr char lockSeparator = '|';
constexpr int presetLineWrap = 60;
constexpr int highestPanelPage = 2;
constexpr int highestEnvelopePage = 1;
// Locks name parameters as getName gives them at this length.
constexpr int maximumNameLength = maximumLockedNameLength;
static_assert(maximumLockedNames == RavoParameters::count, "one lock per parameter at most");

juce::String moduleAttribute(int slot)
{
    return "Module" + juce::String(slot);
}

juce::String midiLearnAttribute(const juce::RangedAudioParameter& parameter)
{
    return "MidiLearn" + parameter.getParameterID();
}

// Suspends processing for its lifetime, so that a host sees silent blocks while a state
// is applied, and resumes on every path out.
class ScopedSuspend final
{
public:
    explicit ScopedSuspend(juce::AudioProcessor& p) : processor(p) { processor.suspendProcessing(true); }
    ~ScopedSuspend() { processor.suspendProcessing(false); }

private:
    juce::AudioProcessor& processor;
    JUCE_DECLARE_NON_COPYABLE(ScopedSuspend)
};

// The normalised value a state element gives one parameter: the parameter's default when
// the attribute is absent, empty or not a finite number, and never outside 0..1.
float valueFromElement(const juce::XmlElement& element, const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();
    const auto fallback = static_cast<double>(parameter.getDefaultValue());

    double value = fallback;
    if (dynamic_cast<const vortel::VortelParameterChoice*>(&parameter) != nullptr)
    {
        const auto label = element.getStringAttribute(id);
        if (label.isNotEmpty())
            value = static_cast<double>(parameter.getValueForText(label));
    }
    else
    {
        value = element.getDoubleAttribute(id, fallback);
    }

    if (!std::isfinite(value))
        value = fallback;
    return static_cast<float>(juce::jlimit(0.0, 1.0, value));
}

// Splits the lock list in one walk along the text's bytes ("|" is one byte in UTF-8, and no
// part of another character). keptLocks holds the text to at most maximumLockedNames names
// before it comes here. The list is made whole at once, of empty names sharing the one
// empty text, and only names with characters are written into it.
juce::StringArray splitLocks(const juce::String& text)
{
    juce::StringArray names;
    if (text.isEmpty())
        return names;

    const auto* const bytes = text.toRawUTF8();
    const auto* const end = bytes + text.getNumBytesAsUTF8();
    names.strings.resize(static_cast<int>(std::count(bytes, end, lockSeparator)) + 1);
    auto* name = names.begin();
    for (const auto* start = bytes;; ++name)
    {
        const auto* const stop = std::find(start, end, lockSeparator);
        if (stop != start)
            *name = juce::String::fromUTF8(start, static_cast<int>(stop - start));
        if (stop == end)
            return names;
        start = stop + 1;
    }
}

// The preset path a state or a paste names, or none when it is longer than any path.
juce::String keptPresetPath(const juce::String& path)
{
    return path.getNumBytesAsUTF8() <= static_cast<size_t>(maximumPresetPathBytes) ? path : juce::String();
}

// The lock list a state names, or none when it holds more names, or longer ones, than
// locks ever do. The length is looked at before the text is split.
juce::StringArray keptLocks(const juce::String& text)
{
    constexpr int longestText = maximumLockedNames * (maximumLockedNameLength + 1) - 1;
    if (text.length() > longestText)
        return {};
    auto names = splitLocks(text);
    const auto tooLong = [](const juce::String& name) { return name.length() > maximumLockedNameLength; };
    if (names.size() > maximumLockedNames || std::any_of(names.begin(), names.end(), tooLong))
        return {};
    return names;
}

// The "Init" sound becomes what hosts, double-clicks and resets return to.
void makeCurrentValueTheDefault(juce::RangedAudioParameter& parameter)
{
    if (auto* continuous = dynamic_cast<vortel::VortelParameterFloat*>(&parameter))
        continuous->setDefaultValue(continuous->get());
    else if (auto* twoState = dynamic_cast<vortel::VortelParameterBool*>(&parameter))
        twoState->setDefaultValue(twoState->getValue());
    else if (auto* choice = dynamic_cast<vortel::VortelParameterChoice*>(&parameter))
        choice->setDefaultValue(static_cast<float>(choice->getIndex()));
}

} // namespace

// The state code's one way into the processor's sound objects.
struct StateAccess
{
    static void restartEcho(RavoProcessor& processor) noexcept { processor.echo.reset(); }
};

namespace
{
// loadStateXml, telling whether the element was applied.
bool applyStateXml(RavoProcessor& processor, const juce::XmlElement* element, bool isPreset)
{
    const ScopedSuspend suspend(processor);

    if (element == nullptr || !element->getTagName().equalsIgnoreCase(tagName()))
        return false;

    const juce::ScopedLock lock(processor.getCallbackLock());
    processor.releaseResources();

    // Every version so far shares one layout; the text is read for later formats.
    const auto version = element->getStringAttribute("Version", "noversion");
    juce::ignoreUnused(version);

    const auto& parameters = processor.getRavoParameters();
    // The names the lock list holds (at most maximumLockedNames), each once, so that every
    // parameter finds its own name in one look-up rather than a walk along the list.
    std::unordered_set<juce::String> locked;
    if (isPreset)
        for (const auto& name : processor.getLockedParameters())
            locked.insert(name);
    for (auto* parameter : parameters.all)
    {
        if (parameter == nullptr)
            continue;
        if (isPreset &&
            (parameter == parameters.bypass || locked.count(parameter->getName(maximumNameLength)) != 0))
            continue;

        const auto value = valueFromElement(*element, *parameter);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(value);
        parameter->endChangeGesture();
    }

    for (int slot = 0; slot < ModuleOrder::numSlots; ++slot)
        processor.getModuleOrder().set(slot, vortel::intAttribute(*element, moduleAttribute(slot), slot));

    // The loaded sound starts its echo afresh: delay line and feedback memory cleared,
    // the next delay time taken without a glide.
    StateAccess::restartEcho(processor);
    return true;
}

juce::Result presetRefusal(const juce::File& file, const juce::String& why)
{
    return juce::Result::fail("\"" + file.getFullPathName() + "\" " + why);
}

// Whether the first presetCheckBytes hold the text, in any letter case when asked. Our
// texts are ASCII, so the bytes are searched as they are, before anything reads them as
// text.
bool startHolds(const juce::MemoryBlock& bytes, const juce::String& text, bool ignoringCase)
{
    const auto wanted = text.toStdString();
    const auto* const start = static_cast<const char*>(bytes.getData());
    const auto* const end = start + std::min(bytes.getSize(), static_cast<size_t>(presetCheckBytes));
    const auto same = [ignoringCase](char a, char b)
    {
        if (!ignoringCase)
            return a == b;
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(start, end, wanted.begin(), wanted.end(), same) != end;
}

bool startsAsUtf16(const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= 2 &&
           ((bytes[0] == '\xff' && bytes[1] == '\xfe') || (bytes[0] == '\xfe' && bytes[1] == '\xff'));
}

// loadPreset. The file is read once, through the checked reader, so that a FIFO, a
// device or a huge file is refused at once instead of holding the message thread; the
// preset path changes only when the file was applied, so that the state, the preset box
// and the next save name the preset that is sounding.
juce::Result applyPresetFile(RavoProcessor& processor, const juce::File& file)
{
    if (file == juce::File())
    {
        // No file chosen (the box just after a delete): no preset is current any more.
        processor.setCurrentPreset({});
        return juce::Result::fail("No preset file was chosen.");
    }

    juce::MemoryBlock bytes;
    if (const auto read = vortel::CheckedFileReader::read(file, vortel::maximumXmlBytes, bytes);
        read.failed())
        return read;
    if (bytes.isEmpty())
        return presetRefusal(file, "is empty.");
    if (startsAsUtf16(bytes))
        return presetRefusal(file, "is saved as UTF-16; presets are read only in UTF-8.");
    if (!startHolds(bytes, presetMarker(), true))
        return presetRefusal(file, "is not a preset of this program.");

    const auto element = vortel::parseXmlBytesSafely(bytes.getData(), bytes.getSize());
    if (!applyStateXml(processor, element.get(), true))
        return presetRefusal(file, "holds no preset that can be read: it is cut short, damaged or not "
                                   "in UTF-8.");
    processor.setCurrentPreset(file.getFullPathName());
    return juce::Result::ok();
}
} // namespace

juce::String tagName()
{
    return juce::String("RAVO") + stateTagSuffix;
}

juce::String presetMarker()
{
    return tagName();
}

juce::String saveCheckText()
{
    return "<?xml version=";
}

juce::XmlElement::TextFormat presetFormat()
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    format.lineWrapLength = presetLineWrap;
    return format;
}

std::unique_ptr<juce::XmlElement> createStateXml(RavoProcessor& processor)
{
    const juce::ScopedLock lock(processor.getCallbackLock());

    auto element = std::make_unique<juce::XmlElement>(tagName());
    for (auto* parameter : processor.getRavoParameters().all)
    {
        if (parameter == nullptr)
            continue;
        if (auto* choice = dynamic_cast<vortel::VortelParameterChoice*>(parameter))
            element->setAttribute(parameter->getParameterID(), choice->choices[choice->getIndex()]);
        else
            element->setAttribute(parameter->getParameterID(), static_cast<double>(parameter->getValue()));
    }

    element->setAttribute("Version", stateVersion);
    for (int slot = 0; slot < ModuleOrder::numSlots; ++slot)
        element->setAttribute(moduleAttribute(slot), processor.getModuleOrder().get(slot));
    return element;
}

void loadStateXml(RavoProcessor& processor, const juce::XmlElement* element, bool isPreset)
{
    applyStateXml(processor, element, isPreset);
}

void getStateInformation(RavoProcessor& processor, juce::MemoryBlock& destination)
{
    auto element = createStateXml(processor);
    element->setAttribute("Preset", processor.getCurrentPreset());
    element->setAttribute("ParameterLock", processor.getParameterLockText());
    for (int i = 0; i < MidiLearnTable::size; ++i)
        if (auto* parameter = processor.getRavoParameters().all[static_cast<size_t>(i)])
            element->setAttribute(midiLearnAttribute(*parameter), processor.getMidiLearnController(i));
    element->setAttribute("Envelope", processor.getEnvelopePage());
    element->setAttribute("Page", processor.getPanelPage());

    juce::AudioProcessor::copyXmlToBinary(*element, destination);
}

bool setStateInformation(RavoProcessor& processor, const void* data, int sizeInBytes)
{
    // A block that holds no state element of ours is left unapplied as a whole, so the
    // pages, locks and bindings never change without the parameters.
    const auto element = vortel::xmlFromStateBinary(data, sizeInBytes);
    if (element == nullptr || !element->getTagName().equalsIgnoreCase(tagName()))
        return false;

    processor.setCurrentPreset(keptPresetPath(element->getStringAttribute("Preset")));
    // Splitting at "|" and joining again gives back the stored text exactly.
    processor.setLockedParameters(keptLocks(element->getStringAttribute("ParameterLock")));

    for (int i = 0; i < MidiLearnTable::size; ++i)
        if (auto* parameter = processor.getRavoParameters().all[static_cast<size_t>(i)])
            processor.setMidiLearnController(
                i, vortel::intAttribute(*element, midiLearnAttribute(*parameter), -1));

    // The editor indexes its pages with these, so they are held to the pages it has.
    processor.setEnvelopePage(
        juce::jlimit(0, highestEnvelopePage, vortel::intAttribute(*element, "Envelope", 0)));
    processor.setPanelPage(juce::jlimit(0, highestPanelPage, vortel::intAttribute(*element, "Page", 0)));

    return applyStateXml(processor, element.get(), false);
}

juce::String presetSaveRefusal(const juce::File& file)
{
    // Writing goes through a temporary file moved into place, and that move would first
    // delete whatever holds the name: an empty folder, or a link instead of what it leads to.
    const auto name = "\"" + file.getFileName() + "\"";
    const juce::String notSaved = ", so the preset was not saved. Choose another name.";
    switch (vortel::fileKindOf(file.getFullPathName()))
    {
    case vortel::FileKind::missing:
    case vortel::FileKind::regularFile:
        return {};
    case vortel::FileKind::folder:
        return name + " is a folder, not a preset file" + notSaved;
    case vortel::FileKind::link:
        return name + " is a link, not a preset file" + notSaved;
    case vortel::FileKind::other:
        break;
    }
    return name + " is not a preset file" + notSaved;
}

PresetSave savePreset(RavoProcessor& processor, const juce::File& file)
{
    if (auto refusal = presetSaveRefusal(file); refusal.isNotEmpty())
        return {false, refusal};

    const auto element = createStateXml(processor);
    file.getParentDirectory().createDirectory();

    // What the preset menu looks for at a file's start is checked before anything is
    // written, for no file read back after the rename could undo the rename. A text that
    // lacks it is the program's fault, which no folder, permission or disk space mends.
    juce::MemoryOutputStream text;
    element->writeTo(text, presetFormat());
    const juce::MemoryBlock start(text.getData(),
                                  std::min(text.getDataSize(), static_cast<size_t>(presetCheckBytes)));
    if (!startHolds(start, saveCheckText(), false) || !startHolds(start, presetMarker(), true))
        return {false, "The preset could not be written to " + file.getFullPathName() +
                           ": it would not read back as a preset."};

    // The writer checks every byte and refuses text our reader would not take back. On a
    // failure the old file is in place, unless the outcome is inPlace: the new file took
    // its place and only its folder could not be flushed to the disk.
    const auto written = vortel::CheckedFileWriter::write(file, *element, presetFormat());
    if (written.wasOk())
        return {true, {}};
    if (written.inPlace)
        return {true, "The preset was saved to " + file.getFullPathName() + ". " +
                          written.cause.substring(0, 1).toUpperCase() + written.cause.substring(1)};
    return {false,
            "The preset could not be written to " + file.getFullPathName() + " (" +
                written.cause.trimCharactersAtEnd(".") +
                "). Check that the folder exists, that you may write to it and that the disk has room."};
}

juce::Result loadPreset(RavoProcessor& processor, const juce::File& file)
{
    return applyPresetFile(processor, file);
}

void loadInitPreset(RavoProcessor& processor)
{
    const auto file = processor.getGlobalSettings().getPresetsFolder().getChildFile(initPresetFileName);

    // A refused "Init" file falls back to the coded defaults, so that every change callback
    // still runs once and the engine starts with the parameters' values.
    if (file.existsAsFile() && applyPresetFile(processor, file).wasOk())
    {
        for (auto* parameter : processor.getRavoParameters().all)
            if (parameter != nullptr)
                makeCurrentValueTheDefault(*parameter);
        return;
    }

    for (auto* parameter : processor.getRavoParameters().all)
        if (parameter != nullptr)
            parameter->setValueNotifyingHost(parameter->getDefaultValue());
}

juce::String createPresetText(RavoProcessor& processor)
{
    return createStateXml(processor)->toString(presetFormat());
}

bool loadPresetText(RavoProcessor& processor, const juce::String& text)
{
    const auto element = vortel::parseXmlSafely(text);
    if (!applyStateXml(processor, element.get(), false))
        return false;
    // The text names the preset it came from only when it is a whole state; a copied
    // sound names none, and then no preset file is current.
    processor.setCurrentPreset(keptPresetPath(element->getStringAttribute("Preset")));
    return true;
}

void copyPresetToClipboard(RavoProcessor& processor)
{
    juce::SystemClipboard::copyTextToClipboard(createPresetText(processor));
}

bool pastePresetFromClipboard(RavoProcessor& processor)
{
    return loadPresetText(processor, juce::SystemClipboard::getTextFromClipboard());
}
} // namespace ravo::state
