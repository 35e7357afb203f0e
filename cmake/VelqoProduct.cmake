# velqo_add_product(<target>
#     NAME <product name> CODE <four-letter plug-in code>
#     VST3_CATEGORY <category ...> [MIDI]
#     SOURCES <files...> [LINK <libraries...>])
#
# A product with resources/resources.txt gets its resource table
# (cmake/VelqoResources.cmake).
# One place for what every product shares: the maker's identity, the version,
# the formats, the JUCE library and the framework. The product's own code is
# the only thing compiled per product, besides JUCE's plug-in client.
set(VELQO_MANUFACTURER "Velqo")
set(VELQO_MANUFACTURER_CODE "Vlqo")
set(VELQO_VERSION "2023.4")
set(VELQO_BUNDLE_DOMAIN "com.velqo")

# JUCE has no AAX on Linux; elsewhere the format is added once an SDK is given.
if(VELQO_AAX_SDK_PATH AND (APPLE OR WIN32))
    juce_set_aax_sdk_path("${VELQO_AAX_SDK_PATH}")
endif()

function(velqo_add_product target)
    cmake_parse_arguments(ARG "MIDI" "NAME;CODE" "VST3_CATEGORY;SOURCES;LINK" ${ARGN})

    set(formats VST3)
    if(VELQO_AAX_SDK_PATH AND (APPLE OR WIN32))
        list(APPEND formats AAX)
    endif()

    if(VELQO_COPY_PLUGINS)
        set(copy_after_build TRUE)
    else()
        set(copy_after_build FALSE)
    endif()

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_NAME}"
        PLUGIN_NAME "${ARG_NAME}"
        COMPANY_NAME "${VELQO_MANUFACTURER}"
        PLUGIN_MANUFACTURER_CODE "${VELQO_MANUFACTURER_CODE}"
        PLUGIN_CODE "${ARG_CODE}"
        VERSION "${VELQO_VERSION}"
        BUNDLE_ID "${VELQO_BUNDLE_DOMAIN}.${ARG_NAME}"
        AAX_IDENTIFIER "${VELQO_BUNDLE_DOMAIN}.${ARG_NAME}"
        FORMATS ${formats}
        VST3_CATEGORIES ${ARG_VST3_CATEGORY}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT ${ARG_MIDI}
        NEEDS_MIDI_OUTPUT ${ARG_MIDI}
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD ${copy_after_build})

    target_sources(${target} PRIVATE ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")

    # velqo_juce is public so that the wrapper target sees JUCE's configuration.
    target_link_libraries(${target}
        PUBLIC velqo_juce
        PRIVATE velqo_editor velqo_warnings ${ARG_LINK})

    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/resources/resources.txt")
        velqo_add_product_resources(${target} "${ARG_NAME}")
    endif()

    set_property(GLOBAL APPEND PROPERTY VELQO_PRODUCTS ${target})
endfunction()
