# Parsing the framework's headers is about half the compile time of each of our files that
# reaches the framework, and these headers never change. They are compiled once into a
# precompiled header: one shared by the layer libraries (which compile with the same flags),
# one for each test program. Only framework and system headers go in, never ours, so a
# layer still sees only the layers it links.
#
# With GCC only: ccache caches GCC's precompiled headers (with the sloppiness set in
# Toolchain.cmake), so a fresh clone's build still hits the cache; clang's embed a
# timestamp. RAVO_PCH=OFF compiles every file on its own, as before.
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
