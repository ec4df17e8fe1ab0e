#pragma once

#include "boundary/SafeXml.h"
#include "core/GlobalSettings.h"
#include "core/PluginNotifications.h"
#include "core/RavoProcessor.h"
#include "core/RavoState.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The plug-in's readers of XML from outside, each through its real entry point, for the
// tests and the benchmark that give them hostile documents.
namespace ravo::test
{
// A reader made ready for one document: each call reads it once and tells whether the
// document was taken.
using XmlRead = std::function<bool()>;

struct XmlReader
{
    const char* name;
    std::string rootTag;
    // Attributes that every test document carries first, by which a taken one shows.
    std::string marker;
    // The largest document the reader takes.
    size_t sizeCap;
    std::function<XmlRead(const juce::String&)> prepare;
};

// The text's bytes as they are, up to its end: the framework's count of them stops at the
// first character that is not well-formed, which a test may hold on purpose.
inline size_t byteCountOf(const juce::String& text)
{
    return std::strlen(text.toRawUTF8());
}

// The bytes of a host state block holding this text.
inline juce::MemoryBlock stateBlockOf(const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(byteCountOf(text)));
    out.write(text.toRawUTF8(), byteCountOf(text));
    return block;
}

// A path as long as the system allows, of characters outside ASCII, which the framework
// writes as one reference each.
inline juce::String longestPath()
{
    juce::String path("/home/");
    while (path.getNumBytesAsUTF8() < 4000)
        path << juce::String::fromUTF8("\xd0\x9f\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82/");
    return path + "Init.qnp";
}

// The processor's largest state: every parameter learned and locked, the longest preset
// path. The processor keeps the bindings and the path; its locks are cleared again.
inline juce::MemoryBlock largestState(RavoProcessor& processor)
{
    juce::StringArray names;
    for (int i = 0; i < MidiLearnTable::size; ++i)
    {
        processor.setMidiLearnController(i, i % 128);
        names.add(processor.getRavoParameters().all[static_cast<size_t>(i)]->getName(50));
    }
    processor.setLockedParameters(names);
    processor.setCurrentPreset(longestPath());
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    processor.setLockedParameters({});
    return block;
}

// The readers of the processor (host state, preset file, pasted preset), of the settings
// store (maker-wide and product files) and of the notifications reply. Each shows a taken
// document by what its marker sets; files are written into the folder.
inline std::vector<XmlReader> pluginXmlReaders(RavoProcessor& processor, const juce::File& folder)
{
    const auto write = [](const juce::File& file, const juce::String& text)
    {
        return file.getParentDirectory().createDirectory() &&
               file.replaceWithData(text.toRawUTF8(), byteCountOf(text));
    };
    // The processor's marker sets "Volume" to 0.25.
    auto* volume = processor.getRavoParameters().volume;
    const auto volumeRead = [volume] { return std::abs(volume->getValue() - 0.25f) < 1e-6f; };
    const std::string volumeMarker = " Volume=\"0.25\"";

    // A settings file of a fresh store: the document is written where the store keeps
    // it, and each read loads it anew and tells whether the marker's value arrived.
    const auto settingsReader = [write](std::function<juce::File(vortel::GlobalSettings&)> fileOf,
                                        std::function<bool(vortel::GlobalSettings&)> loadMarker)
    {
        return [write, fileOf, loadMarker](const juce::String& document) -> XmlRead
        {
            auto store = std::make_shared<vortel::GlobalSettings>();
            write(fileOf(*store), document);
            return [store, loadMarker] { return loadMarker(*store); };
        };
    };

    return {
        {"host state", "RAVO_SETTINGS", volumeMarker, vortel::maximumXmlBytes,
         [&processor](const juce::String& document) -> XmlRead
         {
             auto block = std::make_shared<juce::MemoryBlock>(stateBlockOf(document));
             return [&processor, block] {
                 return state::setStateInformation(processor, block->getData(),
                                                   static_cast<int>(block->getSize()));
             };
         }},
        {"preset file", "RAVO_SETTINGS", volumeMarker, vortel::maximumXmlBytes,
         [&processor, folder, write, volume, volumeRead](const juce::String& document) -> XmlRead
         {
             const auto file = folder.getChildFile("hostile.qnp");
             write(file, document);
             return [&processor, file, volume, volumeRead]
             {
                 // A preset leaves locked parameters alone, and a state read before may lock all.
                 processor.setLockedParameters({});
                 volume->setValueNotifyingHost(0.75f);
                 processor.loadPreset(file);
                 return volumeRead();
             };
         }},
        {"pasted preset", "RAVO_SETTINGS", volumeMarker, vortel::maximumXmlBytes,
         [&processor, volume, volumeRead](const juce::String& document) -> XmlRead
         {
             return [&processor, document, volume, volumeRead]
             {
                 volume->setValueNotifyingHost(0.75f);
                 state::loadPresetText(processor, document);
                 return volumeRead();
             };
         }},
        {"maker-wide settings file", "QUENLOR_GLOBAL_SETTINGS", " QN-LHMouse=\"1\"", vortel::maximumXmlBytes,
         settingsReader([](vortel::GlobalSettings& store) { return store.getGlobalSettingsFile(); },
                        [](vortel::GlobalSettings& store)
                        {
                            store.loadGlobal();
                            return store.getGlobalBool("QN-LHMouse", false);
                        })},
        {"product settings file", "RAVO_GLOBAL_SETTINGS", " WindowSize=\"1.5\"", vortel::maximumXmlBytes,
         settingsReader([](vortel::GlobalSettings& store) { return store.getProductSettingsFile(); },
                        [](vortel::GlobalSettings& store)
                        {
                            store.loadProduct();
                            return store.getProductDouble("WindowSize", 1.0) == 1.5;
                        })},
        {"notification reply", "QN_NEWS", " latest=\"9.9.9\" id=\"update-1\"",
         static_cast<size_t>(vortel::PluginNotifications::maximumReplyBytes),
         [](const juce::String& document) -> XmlRead
         {
             // Never started: nothing is fetched, the reply is handled as a fetched one.
             auto notifications = std::make_shared<vortel::PluginNotifications>("RAVO");
             auto bytes = std::make_shared<juce::MemoryBlock>(document.toRawUTF8(), byteCountOf(document));
             return [notifications, bytes]
             {
                 notifications->acceptReply(bytes->getData(), bytes->getSize());
                 return !notifications->getEntries().empty();
             };
         }},
    };
}
} // namespace ravo::test
