# Embedded resources (impulse response, typefaces, images), compiled once into a
# binary-data library (plain C++, no framework) that the layers needing them link.
set(RAVO_RESOURCE_FILES
    ${PROJECT_SOURCE_DIR}/resources/Coilvane_stereo.wav)

# The pictures of the editor's image store, in its order (the first entries of
# gui/AssetManifest.h). They are embedded packed rather than as PNG files: see below.
set(RAVO_STORE_PICTURES
    background.png main_knob.png main_knob2.png tiny_knob.png sync_on.png sync_off.png
    bypass_on.png bypass_off.png keys_on.png keys_off.png indent.png phaser.png echo.png
    overdrive.png spring.png phase_knob.png overdrive_knob.png tone_knob.png echo_knob.png
    spring_knob.png stomp_on.png stomp_off.png fx_on.png fx_off.png bender.png white_on.png
    white_off.png yellow_on.png yellow_off.png orange_on.png orange_off.png lfo_on.png
    lfo_off.png 4way_switch.png 3way_switch.png 3way_switch_small_horiz.png 2way_off.png
    2way_on.png slider.png scews_x2.png logo_embossed.png)
list(TRANSFORM RAVO_STORE_PICTURES PREPEND ${PROJECT_SOURCE_DIR}/resources/gui/)

# The editor's other pictures and icons (drawn by tools/assets) and its two typefaces (cut
# by tools/assets/make_fonts.sh), named one by one as gui/AssetManifest.h lists them.
set(RAVO_GUI_RESOURCES
    prev_off_2x.png prev_on_2x.png next_off_2x.png next_on_2x.png save_off_2x.png
    save_on_2x.png delete_off_2x.png delete_on_2x.png random_off_2x.png random_on_2x.png
    bell_off_2x.png bell_on_2x.png more_off_2x.png more_on_2x.png bypass_off_2x.png
    bypass_on_2x.png lock.png unlock.png
    corner.svg lock-solid.svg unlock-solid.svg quenlor-logo.svg ravo_title.svg discord.svg
    instagram.svg bluesky.svg facebook.svg youtube.svg cogs.svg download.svg face.svg
    newspaper.svg)
list(TRANSFORM RAVO_GUI_RESOURCES PREPEND ${PROJECT_SOURCE_DIR}/resources/gui/)
list(APPEND RAVO_RESOURCE_FILES ${RAVO_GUI_RESOURCES}
    ${PROJECT_SOURCE_DIR}/resources/fonts/OpenSans-Regular.ttf
    ${PROJECT_SOURCE_DIR}/resources/fonts/OpenSans-Bold.ttf)

juce_add_binary_data(RavoBinaryData HEADER_NAME RavoBinaryData.h NAMESPACE RavoBinaryData
    SOURCES ${RAVO_RESOURCE_FILES})
# JUCE regenerates the library only when the list of files changes; make it follow the
# files' contents as well, so that a redrawn picture reaches the build.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_RavoBinaryData/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${RAVO_RESOURCE_FILES})

# The store's pictures as the image store's memory holds them, compressed with LZ4 into
# one pack (core/PackedPictures.h): unpacking them is several times faster than decoding
# the PNG files, and the first editor waits for it. The packer is built for this machine
# and run as part of every build, whatever else is switched off.
pkg_check_modules(RAVO_LZ4 REQUIRED IMPORTED_TARGET liblz4)
add_executable(ravo-pack-pictures ${PROJECT_SOURCE_DIR}/tools/pack_pictures/pack_pictures.cpp)
target_link_libraries(ravo-pack-pictures PRIVATE ravo_warnings PkgConfig::RAVO_LZ4 PkgConfig::RAVO_CODECS)

set(RAVO_PICTURE_PACK_DIR ${CMAKE_CURRENT_BINARY_DIR}/picture_pack)
set(RAVO_PICTURE_PACK ${RAVO_PICTURE_PACK_DIR}/ravo_pictures.pack)
set(RAVO_PICTURE_PACK_HEADER ${RAVO_PICTURE_PACK_DIR}/ravo_picture_pack.h)
add_custom_command(OUTPUT ${RAVO_PICTURE_PACK} ${RAVO_PICTURE_PACK_HEADER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RAVO_PICTURE_PACK_DIR}
    COMMAND ravo-pack-pictures ${RAVO_PICTURE_PACK} ${RAVO_PICTURE_PACK_HEADER} ${RAVO_STORE_PICTURES}
    DEPENDS ravo-pack-pictures ${RAVO_STORE_PICTURES}
    COMMENT "Packing the image store's pictures"
    VERBATIM)
add_custom_target(ravo_picture_pack DEPENDS ${RAVO_PICTURE_PACK} ${RAVO_PICTURE_PACK_HEADER})
