#pragma once

#include "boundary/CheckedFileWriter.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace vortel
{
// The standalone program's settings: a property set kept in the settings file
// (StandaloneSettingsFile) in the framework's properties form, so that a file the
// framework wrote reads the same and the other way round:
//   <PROPERTIES><VALUE name="windowX" val="120"/>
//     <VALUE name="audioSetup"><DEVICESETUP .../></VALUE></PROPERTIES>
// a value that is an element being held as the element of its VALUE. Loading and saving
// are ours: the file is read whole through the checked reader and the guarded XML reader,
// every value that may be an element is read by the guarded reader, and the file is
// written whole through the checked writer or not at all. No text of the file or of a
// value reaches the framework's XML parser, which loops for ever or exhausts its stack on
// some: read an element-valued setting with StandaloneSettingsFile::valueAsElement, never
// getXmlValue (scripts/check-boundary.sh fails on a call of it).
//
// A change is saved saveDelayMs later, on the message thread. The owner saves what is
// still unsaved when the program quits, and says so when that fails; destruction saves
// nothing.
class StandaloneSettings final : public juce::PropertySet, private juce::Timer
{
public:
    static constexpr int saveDelayMs = 3000;

    // The values of the file, which the first save creates when it does not exist. A file
    // that exists but is not usable (StandaloneSettingsFile::readUsable) gives no values and
    // is never written over: the settings are then held in memory only, as they are without
    // a file (juce::File()).
    explicit StandaloneSettings(const juce::File& file);
    // The same for a file already read: content is its root element as readUsable gave it,
    // or none when the file is missing or unusable.
    StandaloneSettings(const juce::File& file, std::unique_ptr<juce::XmlElement> content);
    ~StandaloneSettings() override;

    const juce::File& getFile() const noexcept { return file; }

    // Whether saves write to the file, as opposed to settings held in memory only.
    bool savesToFile() const noexcept { return writesFile; }

    // Whether a change has not reached the file yet.
    bool needsToBeSaved() const;

    // Writes every value now when a change is unsaved. When the write fails the changes stay
    // unsaved and the result says why in words fit to show the person; the file keeps what
    // the last save wrote unless the result is inPlace (the new file is there, but its folder
    // was not flushed). Settings held in memory only have nothing to save. Message thread.
    CheckedFileWriter::Outcome saveIfNeeded();

private:
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
    bool writesFile = false;
    bool unsaved = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandaloneSettings)
};
} // namespace vortel
