# Embedded resources (impulse response, typefaces, images), compiled once into a
# binary-data library (plain C++, no framework) that the layers needing them link.
set(RAVO_RESOURCE_FILES
    ${PROJECT_SOURCE_DIR}/resources/Coilvane_stereo.wav)

# The editor's pictures and icons (drawn by tools/assets) and its two typefaces (cut by
# tools/assets/make_fonts.sh), named one by one as gui/AssetManifest.h lists them.
set(RAVO_GUI_RESOURCES
    background.png main_knob.png main_knob2.png tiny_knob.png sync_on.png sync_off.png
    bypass_on.png bypass_off.png keys_on.png keys_off.png indent.png phaser.png echo.png
    overdrive.png spring.png phase_knob.png overdrive_knob.png tone_knob.png echo_knob.png
    spring_knob.png stomp_on.png stomp_off.png fx_on.png fx_off.png bender.png white_on.png
    white_off.png yellow_on.png yellow_off.png orange_on.png orange_off.png lfo_on.png
    lfo_off.png 4way_switch.png 3way_switch.png 3way_switch_small_horiz.png 2way_off.png
    2way_on.png slider.png scews_x2.png logo_embossed.png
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
