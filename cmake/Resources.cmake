# Embedded resources (impulse response, typefaces, images), compiled once into a
# binary-data library that the shared code links.
file(GLOB RAVO_RESOURCE_FILES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/*.wav
    ${PROJECT_SOURCE_DIR}/resources/*.ttf
    ${PROJECT_SOURCE_DIR}/resources/*.png
    ${PROJECT_SOURCE_DIR}/resources/*.svg)
if(RAVO_RESOURCE_FILES)
    juce_add_binary_data(RavoBinaryData HEADER_NAME RavoBinaryData.h NAMESPACE RavoBinaryData
        SOURCES ${RAVO_RESOURCE_FILES})
    target_link_libraries(Ravo PRIVATE RavoBinaryData)
    target_compile_definitions(Ravo PUBLIC RAVO_HAS_BINARY_DATA=1)
endif()
