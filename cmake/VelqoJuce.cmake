# JUCE's modules are compiled once into a static library that every product,
# framework library and test links. The JUCE configuration lives here only, so
# that every translation unit agrees on JUCE's class layouts.
#
# velqo_add_juce_library(<name> [DEFINITIONS ...]) builds one such library.
# The plug-ins use velqo_juce; our test host uses velqo_juce_host, which adds
# JUCE's VST3 hosting (it never goes into a plug-in).

set(VELQO_JUCE_MODULES
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_audio_basics
    juce::juce_dsp
    juce::juce_opengl
    juce::juce_gui_extra
    juce::juce_gui_basics
    juce::juce_graphics
    juce::juce_data_structures
    juce::juce_events
    juce::juce_core)

# JUCE has a camera on Windows and macOS only; there the framework's camera
# layer uses it, elsewhere it answers that there is no camera.
if(WIN32 OR APPLE)
    list(APPEND VELQO_JUCE_MODULES juce::juce_video)
    set(VELQO_USE_CAMERA 1)
else()
    set(VELQO_USE_CAMERA 0)
endif()

# JUCE's recommended flags put "-g -O0" after every other flag of a Debug
# build, so CMAKE_CXX_FLAGS_DEBUG could not change it: the AddressSanitizer
# pass compiles its Debug build (JUCE's assertions on) at "-O1 -g1", about
# half the compile time and a faster run. Debug's own default ("-g", no
# optimisation) is what JUCE gave.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS $<$<CONFIG:Release>:-O3>)
endif()

# Debian's JUCE is built to use the system codecs but its targets don't link them.
pkg_check_modules(VELQO_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg)

function(velqo_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})

    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE
            ${VELQO_JUCE_MODULES}
            juce::pkgconfig_JUCE_CURL_LINUX_DEPS
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PUBLIC
            juce::juce_recommended_config_flags
            juce::juce_recommended_lto_flags
            PkgConfig::VELQO_SYSTEM_CODECS)

    target_compile_definitions(${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=1
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_USE_CAMERA=${VELQO_USE_CAMERA}
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            ${ARG_DEFINITIONS})

    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    # Re-export what the modules gave us privately (their include paths and the
    # JUCE_MODULE_AVAILABLE_* definitions) without re-adding their sources.
    target_include_directories(${name} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()

velqo_add_juce_library(velqo_juce)
if(VELQO_BUILD_TESTS AND VELQO_BUILD_PLUGINS)
    velqo_add_juce_library(velqo_juce_host DEFINITIONS JUCE_PLUGINHOST_VST3=1)
endif()
