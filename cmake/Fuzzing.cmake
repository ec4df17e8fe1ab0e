# libFuzzer targets for the readers of content from outside: host state blocks, preset
# files and clipboard text, settings files, the notifications server's reply and the
# standalone program's settings file. RAVO_FUZZ=ON (with clang) instruments the
# whole build with -fsanitize=fuzzer-no-link,address, so that the fuzzer sees coverage
# in our code and in the framework's parser alike; the fuzz programs link the fuzzer's
# main. Include this file before any target is defined. scripts/fuzz.sh runs them.
option(RAVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(RAVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "RAVO_FUZZ needs clang (configure with CC=clang-14 CXX=clang++-14)")
    endif()

    set(_fuzz_flags "-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g")
    string(APPEND CMAKE_C_FLAGS " ${_fuzz_flags}")
    string(APPEND CMAKE_CXX_FLAGS " ${_fuzz_flags}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=address")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=address")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -fsanitize=address")

    # The programs need the plug-in shared code, which is defined later: add them once the
    # whole project has been read.
    function(ravo_add_fuzz_targets)
        # target name, source file, the library that holds the code it reads with
        set(_table
            state FuzzStateInformation.cpp ravo_plugin
            preset FuzzPresetParser.cpp ravo_plugin
            settings FuzzSettingsParser.cpp ravo_plugin
            notifications FuzzNotificationsReply.cpp ravo_plugin
            standalone-settings FuzzStandaloneSettingsFile.cpp ravo_standalone)
        while(_table)
            list(POP_FRONT _table _target _source _library)
            add_executable(ravo_fuzz_${_target}
                ${PROJECT_SOURCE_DIR}/tests/fuzz/${_source}
                ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzSupport.cpp)
            target_link_libraries(ravo_fuzz_${_target} PRIVATE ${_library} ravo_plugin ravo_warnings)
            ravo_expose_folder(ravo_fuzz_${_target} tests)
            target_link_options(ravo_fuzz_${_target} PRIVATE -fsanitize=fuzzer)
            set_target_properties(ravo_fuzz_${_target} PROPERTIES
                RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        endwhile()
    endfunction()
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL ravo_add_fuzz_targets)
endif()
