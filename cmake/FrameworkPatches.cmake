# Our changes to the framework's own files, one concern to a patch under cmake/patches: a
# unified diff against Debian's JUCE 7.0.5, its reason and its test written above it. The
# README's "Changes to the framework" lists them beside every other way we depart from
# the framework.
#
# Configuring copies each file a patch names out of the framework into build/framework,
# with Unix line endings (the framework's files have Windows ones; the patches are written
# against the same text with Unix ones), and applies the patches there in the order of
# their names. A patch that no longer applies exactly, as after an upgrade of the
# framework, stops the configuring with its name. The copies are rewritten only when they
# change, so that configuring again compiles nothing again.
find_program(RAVO_PATCH_PROGRAM patch)
if(NOT RAVO_PATCH_PROGRAM)
    message(FATAL_ERROR "Applying the framework's patches needs the program patch (Debian package patch)")
endif()

file(GLOB RAVO_FRAMEWORK_PATCHES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/patches/*.patch")
list(SORT RAVO_FRAMEWORK_PATCHES)
# A changed patch, like a changed framework file, configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RAVO_FRAMEWORK_PATCHES})
set(RAVO_PATCHED_FRAMEWORK "${CMAKE_BINARY_DIR}/framework")
set(_patching "${CMAKE_BINARY_DIR}/framework-patching")
file(REMOVE_RECURSE "${_patching}")

set(_patched_files)
foreach(_patch IN LISTS RAVO_FRAMEWORK_PATCHES)
    file(STRINGS "${_patch}" _new_names REGEX "^\\+\\+\\+ b/")
    foreach(_name IN LISTS _new_names)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]+).*$" "\\1" _file "${_name}")
        if(_file IN_LIST _patched_files)
            continue()
        endif()
        set(_original "${JUCE_MODULES_DIR}/${_file}")
        if(NOT EXISTS "${_original}")
            message(FATAL_ERROR "${_patch} changes ${_file}, which the framework in ${JUCE_MODULES_DIR} does not have")
        endif()
        # file(READ) drops the carriage return of each line's end.
        file(READ "${_original}" _text)
        file(WRITE "${_patching}/${_file}" "${_text}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_original}")
        list(APPEND _patched_files "${_file}")
    endforeach()
endforeach()

foreach(_patch IN LISTS RAVO_FRAMEWORK_PATCHES)
    # No fuzz: every line of context must be the framework's, only its place may move.
    execute_process(
        COMMAND "${RAVO_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --reject-file=- --no-backup-if-mismatch
                --input "${_patch}"
        WORKING_DIRECTORY "${_patching}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _said
        ERROR_VARIABLE _said)
    if(NOT _result EQUAL 0)
        file(RELATIVE_PATH _shown "${PROJECT_SOURCE_DIR}" "${_patch}")
        message(FATAL_ERROR "${_shown} no longer applies to the framework in ${JUCE_MODULES_DIR}, which is not "
            "the JUCE 7.0.5 it was written for: write the change again for this framework (see the README's "
            "\"Changes to the framework\"). patch said:\n${_said}")
    endif()
endforeach()

foreach(_file IN LISTS _patched_files)
    get_filename_component(_folder "${RAVO_PATCHED_FRAMEWORK}/${_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_folder}")
    file(COPY_FILE "${_patching}/${_file}" "${RAVO_PATCHED_FRAMEWORK}/${_file}" ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE "${_patching}")

# The core module compiles as one file that includes its parts by paths relative to itself.
# A copy of that file in build/framework includes every part by its full path, the patched
# copy where a patch changed the part, and takes the module file's place in every target
# that compiles the module.
set(_core_parts)
foreach(_file IN LISTS _patched_files)
    if(_file MATCHES "^juce_core/(.+)$")
        list(APPEND _core_parts "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(_core_parts)
    set(RAVO_PATCHED_CORE_MODULE "${RAVO_PATCHED_FRAMEWORK}/juce_core/juce_core.cpp")
    file(READ "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp" _text)
    string(REGEX REPLACE "#([ \t]*)include \"([^\"]+)\"" "#\\1include \"${JUCE_MODULES_DIR}/juce_core/\\2\""
        _text "${_text}")
    foreach(_part IN LISTS _core_parts)
        string(REPLACE "\"${JUCE_MODULES_DIR}/juce_core/${_part}\"" "\"${RAVO_PATCHED_FRAMEWORK}/juce_core/${_part}\""
            _text "${_text}")
    endforeach()
    file(WRITE "${RAVO_PATCHED_CORE_MODULE}.new" "${_text}")
    file(COPY_FILE "${RAVO_PATCHED_CORE_MODULE}.new" "${RAVO_PATCHED_CORE_MODULE}" ONLY_IF_DIFFERENT)
    file(REMOVE "${RAVO_PATCHED_CORE_MODULE}.new")
    get_target_property(_sources juce_core INTERFACE_SOURCES)
    list(TRANSFORM _sources REPLACE ".*/juce_core/juce_core\\.cpp$" "${RAVO_PATCHED_CORE_MODULE}")
    set_target_properties(juce_core PROPERTIES INTERFACE_SOURCES "${_sources}")
endif()

# The VST3 and VST2 modules compile the patched VST3 wrapper in place of the framework's:
# through a file of ours that includes it, in the place of the framework's own such file.
# The copy keeps the wrapper's own includes: those relative to its folder are found through
# that folder, given as an include path.
set(_client "${RAVO_PATCHED_FRAMEWORK}/juce_audio_plugin_client")
set(RAVO_PATCHED_VST3_WRAPPER "${_client}/juce_audio_plugin_client_VST3.cpp")
file(WRITE "${RAVO_PATCHED_VST3_WRAPPER}.new" "#include \"VST3/juce_VST3_Wrapper.cpp\"\n")
file(COPY_FILE "${RAVO_PATCHED_VST3_WRAPPER}.new" "${RAVO_PATCHED_VST3_WRAPPER}" ONLY_IF_DIFFERENT)
file(REMOVE "${RAVO_PATCHED_VST3_WRAPPER}.new")
foreach(_module juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST)
    get_target_property(_sources ${_module} INTERFACE_SOURCES)
    list(TRANSFORM _sources REPLACE ".*/juce_audio_plugin_client_VST3\\.cpp$" "${RAVO_PATCHED_VST3_WRAPPER}")
    set_target_properties(${_module} PROPERTIES INTERFACE_SOURCES "${_sources}")
endforeach()
set_property(SOURCE "${RAVO_PATCHED_VST3_WRAPPER}" TARGET_DIRECTORY Ravo_VST3 Ravo_VST
    APPEND PROPERTY INCLUDE_DIRECTORIES "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
