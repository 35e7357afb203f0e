# velqo_render_images(<out_var> OUTPUT_DIRECTORY <dir> SOURCES <svg files...>)
#
# Adds a build-time command per source that renders <stem>.svg to
# <dir>/<stem>.png with velqo_svg_render, and sets <out_var> to the list of
# PNG paths in the order of the sources. Relative sources are taken from the
# calling directory. A target that lists the PNGs among its sources (or a
# custom target that depends on them) gets them rendered before it builds.
function(velqo_render_images out_var)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT_DIRECTORY" "SOURCES")

    if(NOT ARG_OUTPUT_DIRECTORY)
        message(FATAL_ERROR "velqo_render_images: OUTPUT_DIRECTORY is required")
    endif()
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "velqo_render_images: unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()

    set(pngs)
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        get_filename_component(stem "${source}" NAME_WLE)
        set(png "${ARG_OUTPUT_DIRECTORY}/${stem}.png")
        add_custom_command(
            OUTPUT "${png}"
            COMMAND velqo_svg_render "${source}" "${png}"
            DEPENDS velqo_svg_render "${source}"
            COMMENT "Rendering ${stem}.png"
            VERBATIM)
        list(APPEND pngs "${png}")
    endforeach()

    set(${out_var} "${pngs}" PARENT_SCOPE)
endfunction()
