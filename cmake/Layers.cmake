# The code is built in layers, one target each, and a target can include a layer's headers
# only by linking that layer:
#
#   ravo_boundary boundary/  the one way in and out: checked file reader and writer,
#                            outside XML, the network fetch
#   ravo_engine   engine/    the voice engine; no JUCE, nothing of ours
#   ravo_base     base/      parameter classes, texts and smoothers
#   ravo_effects  effects/   chorus, hiss and the four effects       (base)
#   ravo_gui      gui/       the GUI toolkit                          (base)
#   ravo_core     core/      processor, state, settings, image store  (boundary, engine, base,
#                                                                      effects, gui)
#   ravo_editor   editor/    the editor                               (core, gui)
#   ravo_plugin   the plug-in entry that joins processor and editor   (editor)
#   ravo_standalone standalone/ the standalone program's classes      (editor)
#   vst3/         the VST3 module's entry point, compiled into Ravo_VST3 (the VST3 SDK only)
#
# Each folder is reached through an include root of its own that holds only a link to
# that folder, so "core/RavoProcessor.h" resolves for ravo_core and whoever links it,
# and is "file not found" everywhere else.
function(ravo_expose_folder target folder)
    string(REPLACE "/" "_" _root_name "${folder}")
    set(_root "${CMAKE_BINARY_DIR}/layers/${_root_name}")
    get_filename_component(_link "${_root}/${folder}" ABSOLUTE)
    if(NOT IS_SYMLINK "${_link}")
        get_filename_component(_link_parent "${_link}" DIRECTORY)
        file(MAKE_DIRECTORY "${_link_parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${_link}" SYMBOLIC)
    endif()
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE "${_root}")
    else()
        target_include_directories(${target} PUBLIC "${_root}")
    endif()
endfunction()

# ravo_add_layer(NAME FOLDER SOURCES... [LINKS targets...]): a static library of our
# own code on the framework, with the strict warnings.
function(ravo_add_layer name folder)
    cmake_parse_arguments(PARSE_ARGV 2 _layer "" "" "SOURCES;LINKS")
    add_library(${name} STATIC ${_layer_SOURCES})
    ravo_expose_folder(${name} ${folder})
    target_link_libraries(${name} PUBLIC ${_layer_LINKS} ravo_juce PRIVATE ravo_warnings)
    ravo_layer_pch(${name})
    # Without a precompiled header (the sanitizer and fuzzing builds), reading the
    # framework's headers is most of each file's compile time: the files compile in
    # batches, once the folder has set their properties.
    if(NOT RAVO_USE_PCH)
        cmake_language(EVAL CODE
            "cmake_language(DEFER CALL ravo_compile_in_batches ${name} [[${PROJECT_SOURCE_DIR}]] [[\\.cpp$]])")
    endif()
endfunction()
