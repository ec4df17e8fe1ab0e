# RAVO_SANITIZE selects an instrumented build of everything, the framework included,
# so that the sanitizer runtime sees every allocation and every thread.
set(RAVO_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address,undefined' or 'thread'")

if(RAVO_SANITIZE)
    set(_san_flags "-fsanitize=${RAVO_SANITIZE} -fno-omit-frame-pointer")
    if(RAVO_SANITIZE MATCHES "undefined")
        string(APPEND _san_flags " -fno-sanitize-recover=undefined -fno-sanitize=vptr")
    endif()
    string(APPEND CMAKE_C_FLAGS " ${_san_flags}")
    string(APPEND CMAKE_CXX_FLAGS " ${_san_flags}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=${RAVO_SANITIZE}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=${RAVO_SANITIZE}")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -fsanitize=${RAVO_SANITIZE}")
endif()

# In an instrumented build the framework's modules compile without optimisation: they
# are large, rarely hot in the tests, and optimising instrumented code is what makes
# these builds slow. Our own code keeps the build type's flags.
function(ravo_fast_instrumented_framework)
    if(NOT RAVO_SANITIZE AND NOT RAVO_FUZZ)
        return()
    endif()
    file(GLOB _juce_module_sources ${JUCE_MODULES_DIR}/*/*.cpp ${JUCE_MODULES_DIR}/*/*.mm)
    # Modules compiled from a patched copy (cmake/FrameworkPatches.cmake) likewise.
    list(APPEND _juce_module_sources ${RAVO_PATCHED_MODULE_SOURCES})
    set_source_files_properties(${_juce_module_sources}
        DIRECTORY ${ARGN}
        PROPERTIES COMPILE_OPTIONS "-O0;-g0")
endfunction()
