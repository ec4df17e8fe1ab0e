# Embedded resources (impulse response, typefaces, images), compiled once into a
# binary-data library (plain C++, no framework) that the layers needing them link.
set(RAVO_RESOURCE_FILES
    ${PROJECT_SOURCE_DIR}/resources/Coilvane_stereo.wav)
juce_add_binary_data(RavoBinaryData HEADER_NAME RavoBinaryData.h NAMESPACE RavoBinaryData
    SOURCES ${RAVO_RESOURCE_FILES})
