# The plug-in shared code: JUCE's modules compile here once, with our core, effects,
# GUI toolkit and editor. The VST3 and VST2 modules, the tests, the tools and the
# benchmarks all link this one library.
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

file(GLOB RAVO_SHARED_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/base/*.cpp
    ${PROJECT_SOURCE_DIR}/core/*.cpp
    ${PROJECT_SOURCE_DIR}/effects/*.cpp
    ${PROJECT_SOURCE_DIR}/effects/*/*.cpp
    ${PROJECT_SOURCE_DIR}/gui/*.cpp
    ${PROJECT_SOURCE_DIR}/editor/*.cpp)
target_sources(Ravo PRIVATE ${RAVO_SHARED_SOURCES})

target_compile_definitions(Ravo PUBLIC ${RAVO_JUCE_DEFINITIONS})

target_link_libraries(Ravo
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_opengl
    PUBLIC
        ravo_engine
        ravo_includes
        juce::juce_recommended_config_flags
        PkgConfig::RAVO_CODECS
        PkgConfig::RAVO_CURL)

# Our sources get the strict warnings; the framework's module sources do not.
set_source_files_properties(${RAVO_SHARED_SOURCES} PROPERTIES
    COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow;-Wnon-virtual-dtor;-Woverloaded-virtual;-Wfloat-conversion")

# Everything that links the shared code (tests, tools, benchmarks) compiles against
# the same framework headers and definitions, without compiling the modules again.
add_library(ravo_shared INTERFACE)
target_include_directories(ravo_shared INTERFACE
    $<TARGET_PROPERTY:Ravo,INCLUDE_DIRECTORIES>)
target_compile_definitions(ravo_shared INTERFACE
    $<TARGET_PROPERTY:Ravo,COMPILE_DEFINITIONS>)
target_link_libraries(ravo_shared INTERFACE Ravo)
