# The plug-in target. Its shared-code library compiles JUCE's modules once, with the
# plug-in's definitions; our own code lives in the layer libraries (cmake/Layers.cmake),
# which reach the framework through ravo_juce. The VST3 and VST2 modules link the
# plug-in entry, which brings in every layer.
juce_add_plugin(Ravo
    PRODUCT_NAME "RAVO"
    COMPANY_NAME "Quenlor"
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Qnlr
    PLUGIN_CODE rav3
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Instrument Synth
    VST2_CATEGORY kPlugCategSynth
    FORMATS VST3 VST)

# Linux hosts scan ~/.vst for modules named after the plug-in: RAVO.so, not libRAVO.so.
set_target_properties(Ravo_VST PROPERTIES PREFIX "")
# Hosts see the VST2 entry points and nothing else: neither our classes nor the framework's
# can then bind to another module's copies, and the module can be unloaded.
target_link_options(Ravo_VST PRIVATE "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vst2/Vst2Exports.map")
set_property(TARGET Ravo_VST APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/vst2/Vst2Exports.map")

target_compile_definitions(Ravo PUBLIC ${RAVO_JUCE_DEFINITIONS})

target_link_libraries(Ravo
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::RAVO_CODECS)

# Our code compiles against exactly the framework headers and definitions that the
# modules were compiled with, and links the compiled modules. The shared-code library
# never links a layer, so these properties do not refer back to themselves. Left out are
# the definitions that say which format is being built: the format modules compile with
# the layers' definitions too (below), and the shared code's "every format" would
# override their own (the VST2 module compiled the VST3 wrapper and exported its entry).
add_library(ravo_juce INTERFACE)
target_include_directories(ravo_juce INTERFACE $<TARGET_PROPERTY:Ravo,INCLUDE_DIRECTORIES>)
target_compile_definitions(ravo_juce INTERFACE
    "$<FILTER:$<TARGET_PROPERTY:Ravo,COMPILE_DEFINITIONS>,EXCLUDE,^(JucePlugin_Build_|JUCE_SHARED_CODE)>")
target_link_libraries(ravo_juce INTERFACE Ravo)

# Called once the layers exist. The format modules take the entry's objects and
# libraries, and with them the layers' headers and definitions, which their own code
# (vst3/StateLoad.cpp) needs; JucePlugin_Build_VST3 and the like stay their own.
function(ravo_link_plugin_formats)
    foreach(_format Ravo_VST3 Ravo_VST)
        target_sources(${_format} PRIVATE $<TARGET_OBJECTS:ravo_plugin>)
        target_link_libraries(${_format} PRIVATE $<LINK_ONLY:ravo_editor>)
    endforeach()
endfunction()
