# Debian's juce-modules-source ships JUCE 7.0.5 with an exact version file.
find_package(JUCE CONFIG REQUIRED)

# Debian's JUCE leaves out its bundled FLAC, Ogg Vorbis, PNG, JPEG and zlib sources and
# expects the system libraries instead.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RAVO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib)
pkg_check_modules(RAVO_CURL REQUIRED IMPORTED_TARGET libcurl)

# VST2 through Debian's fst headers. JUCE includes pluginterfaces/vst2.x/aeffect(x).h,
# so two forwarding headers are generated. fst declares the speaker list of
# VstSpeakerArrangement as an open array, while JUCE's VST2 code writes eight entries
# into one that it allocates itself: the forwarded name gets a struct with room for eight.
# fst's VstPinProperties also lacks the reserved tail after the short label, into which
# JUCE writes the label's terminating byte: the forwarded struct has it.
set(RAVO_VST2_SDK "${CMAKE_BINARY_DIR}/vst2sdk")
file(MAKE_DIRECTORY "${RAVO_VST2_SDK}/pluginterfaces/vst2.x")
file(WRITE "${RAVO_VST2_SDK}/pluginterfaces/vst2.x/aeffect.h"
"#pragma once
#include <pluginterfaces/fst/aeffect.h>
")
file(WRITE "${RAVO_VST2_SDK}/pluginterfaces/vst2.x/aeffectx.h"
"#pragma once
#include <pluginterfaces/fst/aeffectx.h>
struct RavoVstSpeakerArrangement8
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
#define VstSpeakerArrangement RavoVstSpeakerArrangement8
struct RavoVstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};
#define VstPinProperties RavoVstPinProperties
")
juce_set_vst2_sdk_path("${RAVO_VST2_SDK}")

# Compile definitions shared by every target that compiles JUCE modules.
set(RAVO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
