# Debian's juce-modules-source ships JUCE 7.0.5 with an exact version file.
find_package(JUCE CONFIG REQUIRED)

# Debian's JUCE leaves out its bundled FLAC, Ogg Vorbis, PNG, JPEG and zlib sources and
# expects the system libraries instead.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RAVO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib)
# The network library is opened when first used, never linked (boundary/CancellableFetch.cpp):
# only its headers are needed to build.
pkg_check_modules(RAVO_CURL REQUIRED IMPORTED_TARGET libcurl)

# VST2 through our own declarations of the VST 2.4 binary interface, with the values
# and layouts that hosts use: cmake/vst2/pluginterfaces/vst2.x/aeffect(x).h, the paths
# JUCE includes. The VST3 module replaces the VST2 one in hosts' projects
# (JUCE_VST3_CAN_REPLACE_VST2): its class IDs derive from the VST2 code, and it reads and
# writes its state in the VST2 bank form of vstfxstore.h.
set(RAVO_VST2_SDK "${PROJECT_SOURCE_DIR}/cmake/vst2")
juce_set_vst2_sdk_path("${RAVO_VST2_SDK}")

# CLAP through our own declarations of the CLAP 1.x binary interface, in one header:
# cmake/clap/ravo_clap_abi.h, used by the CLAP module (clap/) and its test host.
set(RAVO_CLAP_ABI "${PROJECT_SOURCE_DIR}/cmake/clap")

# Compile definitions shared by every target that compiles JUCE modules.
# The framework's web streams stay off the network library: nothing of ours reads them
# over http, and the notifications fetch is the one place that opens it.
set(RAVO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_JACK=1
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
