# The framework's VST3 wrapper reads a state in the VST2 forms ("VstW" header, "CcnK"
# bank, a whole .vstpreset) at the offsets and sizes written inside it, without checking
# them against the block it was given: a damaged project could have a host read far past
# the state and crash. It also told the host that every state was loaded, also one the
# processor refused. The wrapper is compiled here from a copy with the reads checked and
# the processor's answer passed on (ravo::vst3::loadState, vst3/StateLoad.cpp), and with
# a scan it ran after every block skipped when it has nothing to find; the copy is made
# when the build is configured, and configuring stops if the framework's text is not the
# one these changes were written for.
set(_wrapper_source "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
if(NOT EXISTS "${_wrapper_source}")
    message(FATAL_ERROR "The framework's VST3 wrapper is not at ${_wrapper_source}")
endif()
file(READ "${_wrapper_source}" _wrapper)

# ravo_check_wrapper(OLD NEW): replaces the one occurrence of OLD.
function(ravo_check_wrapper old new)
    string(FIND "${_wrapper}" "${old}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "The framework's VST3 wrapper differs from the one the state checks know:\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" _changed "${_wrapper}")
    set(_wrapper "${_changed}" PARENT_SCOPE)
endfunction()

ravo_check_wrapper([=[
JUCE_BEGIN_NO_SANITIZE ("vptr")
]=] [=[
JUCE_BEGIN_NO_SANITIZE ("vptr")

namespace juce { class AudioProcessor; }
namespace ravo::vst3 { bool loadState (juce::AudioProcessor&, const void*, int); }
]=])

# The state loads below tell whether the processor took the state.
ravo_check_wrapper([=[
    void setStateInformation (const void* data, int sizeAsInt)
    {]=] [=[
    bool setStateInformation (const void* data, int sizeAsInt)
    {]=])

# The framework's own section at the end of a state gives its size: it must lie inside.
ravo_check_wrapper([=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
]=] [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                    || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return false;
]=])

ravo_check_wrapper([=[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
    }]=] [=[
        return size > 0 && ravo::vst3::loadState (*pluginInstance, data, static_cast<int> (size));
    }]=])

ravo_check_wrapper([=[
    void loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return;
       #endif
        setStateInformation (data, size);
    }]=] [=[
    bool loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return true;
       #endif
        return setStateInformation (data, size);
    }]=])

ravo_check_wrapper([=[
            loadStateData (block.getData(), (int) block.getSize());
            return true;]=] [=[
            return loadStateData (block.getData(), (int) block.getSize());]=])

ravo_check_wrapper([=[
        loadStateData (allData.getData(), (int) dataSize);
        return true;]=] [=[
        return loadStateData (allData.getData(), (int) dataSize);]=])

ravo_check_wrapper([=[
        jassert (ByteOrder::bigEndianInt ("VstW") == htonl ((uint32) readUnaligned<int32> (data)));
        jassert (1 == htonl ((uint32) readUnaligned<int32> (data + 8))); // version should be 1 according to Steinberg's docs

        auto headerLen = (int) htonl ((uint32) readUnaligned<int32> (data + 4)) + 8;
        return loadVST2CcnKBlock (data + headerLen, size - headerLen);]=] [=[
        // The header: its tag, its length (without the tag and the length) and a version.
        if (data == nullptr || size < 12)
            return false;

        const auto headerLen = (int64) htonl ((uint32) readUnaligned<int32> (data + 4)) + 8;
        if (headerLen < 12 || headerLen > size)
            return false;

        return loadVST2CcnKBlock (data + headerLen, size - (int) headerLen);]=])

ravo_check_wrapper([=[
        auto* bank = reinterpret_cast<const Vst2::fxBank*> (data);

        jassert (ByteOrder::bigEndianInt ("CcnK") == htonl ((uint32) bank->chunkMagic));
        jassert (ByteOrder::bigEndianInt ("FBCh") == htonl ((uint32) bank->fxMagic));
        jassert (htonl ((uint32) bank->version) == 1 || htonl ((uint32) bank->version) == 2);
        jassert (JucePlugin_VSTUniqueID == htonl ((uint32) bank->fxID));

        setStateInformation (bank->content.data.chunk,
                             jmin ((int) (size - (bank->content.data.chunk - data)),
                                   (int) htonl ((uint32) bank->content.data.size)));
        return true;]=] [=[
        // A bank that holds one opaque chunk: everything up to the chunk must be there, and
        // the chunk is read no further than the block goes.
        const auto chunkStart = (int) offsetof (Vst2::fxBank, content.data.chunk);
        if (data == nullptr || size < chunkStart)
            return false;

        Vst2::fxBank bank;
        memcpy (&bank, data, (size_t) chunkStart);
        if (htonl ((uint32) bank.chunkMagic) != (uint32) ByteOrder::bigEndianInt ("CcnK")
            || htonl ((uint32) bank.fxMagic) != (uint32) ByteOrder::bigEndianInt ("FBCh"))
            return false;

        const auto chunkSize = (int64) htonl ((uint32) bank.content.data.size);
        return setStateInformation (data + chunkStart, (int) jmin ((int64) (size - chunkStart), chunkSize));]=])

ravo_check_wrapper([=[
        auto chunkListOffset = (int) ByteOrder::littleEndianInt (data + 40);
        jassert (memcmp (data + chunkListOffset, "List", 4) == 0);
        auto entryCount = (int) ByteOrder::littleEndianInt (data + chunkListOffset + 4);
        jassert (entryCount > 0);]=] [=[
        // The chunk list's offset and each entry's place come from the file: each is checked
        // against the block before it is read.
        const auto chunkListOffset = (int64) ByteOrder::littleEndianInt (data + 40);
        if (chunkListOffset < 48 || chunkListOffset > (int64) size - 8
            || memcmp (data + chunkListOffset, "List", 4) != 0)
            return false;

        auto entryCount = (int) ByteOrder::littleEndianInt (data + chunkListOffset + 4);
        auto loaded = false;]=])

ravo_check_wrapper([=[
                if (static_cast<uint64> (chunkOffset + chunkSize) > static_cast<uint64> (size))
                {
                    jassertfalse;
                    return false;
                }]=] [=[
                if (chunkOffset < 0 || chunkSize < 0 || chunkOffset > (int64) size
                    || chunkSize > (int64) size - chunkOffset)
                    return false;]=])

ravo_check_wrapper([=[
                loadVST2VstWBlock (data + chunkOffset, (int) chunkSize);
            }
        }

        return true;]=] [=[
                loaded = loadVST2VstWBlock (data + chunkOffset, (int) chunkSize) || loaded;
            }
        }

        return loaded;]=])

# After every block the wrapper looks for parameters the processor changed off the message
# thread (MIDI learn on the audio thread), to report them to the host: a scan of one flag
# per parameter. A summary flag, raised after any of those is, lets the blocks in which
# none changed (nearly all) skip the scan; a change that lands during a scan raises it
# again and is reported after the next block at the latest.
ravo_check_wrapper([=[
    void setParameterValue (Steinberg::int32 paramIndex, float value)
    {
        cachedParamValues.set (paramIndex, value);
    }

    template <typename Callback>
    void forAllChangedParameters (Callback&& callback)
    {
        cachedParamValues.ifSet ([&] (Steinberg::int32 index, float value)]=] [=[
    void setParameterValue (Steinberg::int32 paramIndex, float value)
    {
        cachedParamValues.set (paramIndex, value);
        anyParameterValueSet.store (true, std::memory_order_release);
    }

    template <typename Callback>
    void forAllChangedParameters (Callback&& callback)
    {
        if (! anyParameterValueSet.load (std::memory_order_relaxed)
            || ! anyParameterValueSet.exchange (false, std::memory_order_acq_rel))
            return;

        cachedParamValues.ifSet ([&] (Steinberg::int32 index, float value)]=])

ravo_check_wrapper([=[
    CachedParamValues cachedParamValues;
    Vst::ParamID bypassParamID]=] [=[
    CachedParamValues cachedParamValues;
    std::atomic<bool> anyParameterValueSet { false };
    Vst::ParamID bypassParamID]=])

# The copy keeps the wrapper's own includes: those relative to its folder are found through
# that folder, given as an include path.
set(_checked_folder "${CMAKE_BINARY_DIR}/framework/juce_audio_plugin_client")
# Written only when they change, so that configuring again compiles nothing again.
function(ravo_write_if_changed path content)
    file(WRITE "${path}.new" "${content}")
    file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${path}.new")
endfunction()
ravo_write_if_changed("${_checked_folder}/VST3/juce_VST3_Wrapper.cpp" "${_wrapper}")
ravo_write_if_changed("${_checked_folder}/juce_audio_plugin_client_VST3.cpp"
    "#include \"VST3/juce_VST3_Wrapper.cpp\"\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_wrapper_source}")

foreach(_client juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST)
    get_target_property(_sources ${_client} INTERFACE_SOURCES)
    list(TRANSFORM _sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$"
        "${_checked_folder}/juce_audio_plugin_client_VST3.cpp")
    set_target_properties(${_client} PROPERTIES INTERFACE_SOURCES "${_sources}")
endforeach()
set(RAVO_CHECKED_VST3_WRAPPER "${_checked_folder}/juce_audio_plugin_client_VST3.cpp")
set_property(SOURCE "${RAVO_CHECKED_VST3_WRAPPER}" TARGET_DIRECTORY Ravo_VST3 Ravo_VST
    APPEND PROPERTY INCLUDE_DIRECTORIES "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
