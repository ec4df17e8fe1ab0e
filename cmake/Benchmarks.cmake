# One benchmark program for the whole system: every bench source links the same
# shared code as the plug-ins. Figures are read as ratios within one run.
find_package(benchmark REQUIRED)
set(RAVO_BENCH_SOURCES
    ${PROJECT_SOURCE_DIR}/bench/BenchMain.cpp
    ${PROJECT_SOURCE_DIR}/bench/ChorusBench.cpp
    ${PROJECT_SOURCE_DIR}/bench/PresetMenuBench.cpp
    ${PROJECT_SOURCE_DIR}/bench/SpringBench.cpp
    ${PROJECT_SOURCE_DIR}/bench/SynthEngineBench.cpp
    ${PROJECT_SOURCE_DIR}/bench/XmlInputBench.cpp)
if(RAVO_BENCH_SOURCES)
    add_executable(ravo_bench ${RAVO_BENCH_SOURCES})
    # The readers of XML from outside include the standalone program's settings file.
    target_link_libraries(ravo_bench PRIVATE ravo_plugin ravo_standalone benchmark::benchmark)
    # The processor benchmark counts sounding voices through the tests' access point.
    ravo_expose_folder(ravo_bench tests)
    # The render tool's reading and block set-up, where the tool is built.
    if(TARGET ravo_render_lib)
        target_sources(ravo_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench/RenderBench.cpp)
        target_link_libraries(ravo_bench PRIVATE ravo_render_lib)
    endif()

    # FFTW is only a yardstick for the real FFT's speed; nothing else links it.
    pkg_check_modules(RAVO_FFTW IMPORTED_TARGET fftw3)
    if(RAVO_FFTW_FOUND)
        target_link_libraries(ravo_bench PRIVATE PkgConfig::RAVO_FFTW)
        target_compile_definitions(ravo_bench PRIVATE RAVO_BENCH_FFTW=1)
    endif()
endif()

# Ravo beside Debian's synthesizers, each loaded from disk through JUCE's hosting code
# (VST3, VST2, LV2). Hosting is switched on only in this program, which compiles its own
# copy of the framework's modules, as the hosting test does. The peers are installed by
# scripts/setup-bench.sh; a missing one is skipped when the program runs. Its own copy of
# the framework is a long compile, so it is built only on request (scripts/peer-bench.sh).
option(RAVO_BUILD_PEER_BENCH "Build the benchmark that plays Ravo beside Debian's synthesizers" OFF)
if(NOT RAVO_BUILD_PEER_BENCH)
    return()
endif()
juce_add_console_app(ravo_peer_bench PRODUCT_NAME "ravo_peer_bench")
target_sources(ravo_peer_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench/peers/PeerBench.cpp)
target_compile_definitions(ravo_peer_bench PRIVATE
    ${RAVO_JUCE_DEFINITIONS}
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_LADSPA=0
    RAVO_VST3_PATH="$<TARGET_FILE_DIR:Ravo_VST3>/../.."
    RAVO_VST2_PATH="$<TARGET_FILE:Ravo_VST>"
    RAVO_INIT_PRESET="${PROJECT_SOURCE_DIR}/resources/presets/Init.qnp")
target_include_directories(ravo_peer_bench PRIVATE ${RAVO_VST2_SDK})
target_link_libraries(ravo_peer_bench PRIVATE
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    benchmark::benchmark)
add_dependencies(ravo_peer_bench Ravo_VST3 Ravo_VST)
