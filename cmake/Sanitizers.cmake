# RAVO_SANITIZE selects an instrumented build of everything, the framework included,
# so that the sanitizer runtime sees every allocation and every thread.
set(RAVO_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address,undefined' or 'thread'")

if(RAVO_SANITIZE)
    set(_san_flags "-fsanitize=${RAVO_SANITIZE} -fno-omit-frame-pointer -g")
    if(RAVO_SANITIZE MATCHES "undefined")
        string(APPEND _san_flags " -fno-sanitize-recover=undefined -fno-sanitize=vptr")
    endif()
    string(APPEND CMAKE_C_FLAGS " ${_san_flags}")
    string(APPEND CMAKE_CXX_FLAGS " ${_san_flags}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=${RAVO_SANITIZE}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=${RAVO_SANITIZE}")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -fsanitize=${RAVO_SANITIZE}")
endif()
