# One benchmark program for the whole system: every bench/*.cpp links the same
# shared code as the plug-ins. Figures are read as ratios within one run.
find_package(benchmark REQUIRED)
file(GLOB RAVO_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
if(RAVO_BENCH_SOURCES)
    add_executable(ravo_bench ${RAVO_BENCH_SOURCES})
    target_link_libraries(ravo_bench PRIVATE ravo_plugin benchmark::benchmark_main)
    # The processor benchmark counts sounding voices through the tests' access point.
    ravo_expose_folder(ravo_bench tests)

    # FFTW is only a yardstick for the real FFT's speed; nothing else links it.
    pkg_check_modules(RAVO_FFTW IMPORTED_TARGET fftw3)
    if(RAVO_FFTW_FOUND)
        target_link_libraries(ravo_bench PRIVATE PkgConfig::RAVO_FFTW)
        target_compile_definitions(ravo_bench PRIVATE RAVO_BENCH_FFTW=1)
    endif()
endif()
