# Parsing the framework's headers is about half the compile time of each of our files that
# reaches the framework, and these headers never change. They are compiled once into a
# precompiled header: one shared by the layer libraries (which compile with the same flags),
# one for each test program. Only framework and system headers go in, never ours, so a
# layer still sees only the layers it links.
#
# With GCC only: ccache caches GCC's precompiled headers (with the sloppiness set in
# Toolchain.cmake), so a fresh clone's build still hits the cache; clang's embed a
# timestamp. Without one (RAVO_PCH=OFF, or clang), the layers' files compile in batches
# instead (ravo_compile_in_batches below, cmake/Layers.cmake).
option(RAVO_PCH "Precompile the framework's headers (GCC)" ON)
set(RAVO_USE_PCH OFF)
if(RAVO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(RAVO_USE_PCH ON)
endif()

# What nearly every file of ours includes: the processor's module pulls in the GUI,
# graphics, events, data and core modules.
set(RAVO_FRAMEWORK_PCH_HEADERS
    <juce_audio_processors/juce_audio_processors.h>)

# ravo_layer_pch(TARGET): the layer libraries share one precompiled header, made by the
# first layer that asks for it.
function(ravo_layer_pch target)
    if(NOT RAVO_USE_PCH)
        return()
    endif()
    get_property(_owner GLOBAL PROPERTY RAVO_LAYER_PCH_OWNER)
    if(_owner)
        target_precompile_headers(${target} REUSE_FROM ${_owner})
    else()
        target_precompile_headers(${target} PRIVATE ${RAVO_FRAMEWORK_PCH_HEADERS})
        set_property(GLOBAL PROPERTY RAVO_LAYER_PCH_OWNER ${target})
    endif()
endfunction()

# ravo_test_pch(TARGET [HEADERS...]): a test program's own precompiled header (programs
# differ in their definitions, which a shared one would leak into each other).
function(ravo_test_pch target)
    if(NOT RAVO_USE_PCH)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE ${ARGN} <gtest/gtest.h>)
endfunction()

# ravo_compile_in_batches(TARGET BASE PATTERN): the target's files whose names
# match PATTERN compile in batches of eight, each batch one translation unit. Most of a
# file's compile time goes to the framework's templates and, in a test, the test
# framework's, which a batch instantiates once: a batch compiles in about half the time of
# its files one by one, and in a third without a precompiled header. The batch files
# include by paths relative to the folder BASE, which the target's include folders
# resolve, so they read the same in every checkout and ccache reuses them across clones.
# Files with definitions or settings of their own (SKIP_UNITY_BUILD_INCLUSION among them)
# compile on their own. Names at file scope, anonymous namespaces included, must differ
# between the files of one target.
function(ravo_compile_in_batches target base pattern)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_folder ${target} SOURCE_DIR)
    set(_batched)
    foreach(_source IN LISTS _sources)
        get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_folder})
        get_source_file_property(_definitions ${_path} COMPILE_DEFINITIONS)
        get_source_file_property(_options ${_path} COMPILE_OPTIONS)
        get_source_file_property(_skip_pch ${_path} SKIP_PRECOMPILE_HEADERS)
        get_source_file_property(_alone ${_path} SKIP_UNITY_BUILD_INCLUSION)
        if(_path MATCHES "${pattern}" AND NOT _definitions AND NOT _options AND NOT _skip_pch
           AND NOT _alone)
            list(APPEND _batched ${_path})
        endif()
    endforeach()
    list(LENGTH _batched _total)
    set(_batch 0)
    set(_text "")
    set(_count 0)
    set(_seen 0)
    foreach(_path IN LISTS _batched)
        file(RELATIVE_PATH _relative ${base} ${_path})
        string(APPEND _text "#include \"${_relative}\"\n")
        math(EXPR _count "${_count} + 1")
        math(EXPR _seen "${_seen} + 1")
        if(_count EQUAL 8 OR _seen EQUAL _total)
            set(_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${_batch}.cpp")
            file(CONFIGURE OUTPUT ${_file} CONTENT "${_text}")
            target_sources(${target} PRIVATE ${_file})
            # GCC warns of a class in an included file whose base uses its anonymous
            # namespace, which in a batch is every test fixture on a local case type.
            set_source_files_properties(${_file} TARGET_DIRECTORY ${target} PROPERTIES
                COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
            math(EXPR _batch "${_batch} + 1")
            set(_text "")
            set(_count 0)
        endif()
    endforeach()
    # Still listed, for editors, but compiled only through their batch.
    set_source_files_properties(${_batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()
