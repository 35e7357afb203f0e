# The products' embedded resources: pictures, skin documents, the font and the
# translations, laid into each plug-in as one table in a fixed order.
#
# resources/resources.txt lists what every product shares, in table order;
# products/<product>/resources/resources.txt the product's own, which follow.
# A line is a path relative to its list's folder; a ".png" is rendered at
# build time from the ".svg" beside it (velqo_render_images). A resource's
# name is its file name with every "." replaced by "_".
#
# For each product this generates, into its build folder:
#   ProductResources.h   the ResourceId enumeration, named by resource name
#   ResourceTable.cpp    getResourceData and getResourceNames over the bytes
#   resources.manifest   one "name<TAB>file" line per index, for the tests
# The bytes themselves are embedded with JUCE's juceaide: the shared ones once
# (velqo_common_resource_data), each product's own in a library of its own.

# _velqo_read_resource_list(<out_var> <list file>)
# The paths of a list, without blank lines and "#" comments.
function(_velqo_read_resource_list out_var list_file)
    file(STRINGS "${list_file}" lines)
    set(paths)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        list(APPEND paths "${line}")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
    set(${out_var} "${paths}" PARENT_SCOPE)
endfunction()

# _velqo_resource_names(<out_var> <paths...>)
function(_velqo_resource_names out_var)
    set(names)
    foreach(path IN LISTS ARGN)
        get_filename_component(file_name "${path}" NAME)
        string(REPLACE "." "_" name "${file_name}")
        list(APPEND names "${name}")
    endforeach()
    set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# _velqo_resource_files(<out_var> <source folder> <render folder> <paths...>)
# The file embedded for each path, in order; the pictures are rendered.
function(_velqo_resource_files out_var folder render_folder)
    set(files)
    set(svgs)
    set(missing)
    foreach(path IN LISTS ARGN)
        if(path MATCHES "\\.png$")
            string(REGEX REPLACE "\\.png$" ".svg" source "${folder}/${path}")
            get_filename_component(stem "${path}" NAME_WLE)
            list(APPEND svgs "${source}")
            list(APPEND files "${render_folder}/${stem}.png")
        else()
            set(source "${folder}/${path}")
            list(APPEND files "${source}")
        endif()
        if(NOT EXISTS "${source}")
            list(APPEND missing "${source}")
        endif()
    endforeach()

    if(missing)
        list(JOIN missing "\n  " missing_text)
        message(FATAL_ERROR "Resources listed but missing:\n  ${missing_text}")
    endif()

    if(svgs)
        velqo_render_images(rendered OUTPUT_DIRECTORY "${render_folder}" SOURCES ${svgs})
    endif()
    set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

# velqo_embed_files(<target> NAMESPACE <namespace> FILES <files...>)
#
# A static library with each file's bytes as <namespace>::<name> and
# <namespace>::<name>Size, declared in <namespace>.h (juceaide's binary data).
# Unlike juce_add_binary_data it takes files that are made during the build,
# and embeds them again whenever one of them changes.
function(velqo_embed_files target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAMESPACE" "FILES")
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(header "${ARG_NAMESPACE}.h")

    list(LENGTH ARG_FILES count)
    set(outputs)
    foreach(index RANGE 1 ${count})
        list(APPEND outputs "${folder}/BinaryData${index}.cpp")
    endforeach()
    list(APPEND outputs "${folder}/${header}")

    list(JOIN ARG_FILES "\n" input)
    file(CONFIGURE OUTPUT "${folder}/input_file_list" CONTENT "${input}\n" @ONLY)

    add_custom_command(
        OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata "${ARG_NAMESPACE}" "${header}" "${folder}" "${folder}/input_file_list"
        DEPENDS ${ARG_FILES} "${folder}/input_file_list"
        COMMENT "Embedding ${count} resources in ${target}"
        VERBATIM)

    add_library(${target} STATIC ${outputs})
    target_include_directories(${target} PUBLIC "${folder}")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# velqo_add_common_resources()
#
# Renders and embeds the shared resources of resources/resources.txt (called
# from that folder) into velqo_common_resource_data.
function(velqo_add_common_resources)
    _velqo_read_resource_list(paths "${CMAKE_CURRENT_SOURCE_DIR}/resources.txt")
    _velqo_resource_names(names ${paths})
    _velqo_resource_files(files "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/images" ${paths})
    velqo_embed_files(velqo_common_resource_data NAMESPACE VelqoCommonResources FILES ${files})

    set_property(GLOBAL PROPERTY VELQO_COMMON_RESOURCE_NAMES "${names}")
    set_property(GLOBAL PROPERTY VELQO_COMMON_RESOURCE_FILES "${files}")
endfunction()

# velqo_add_product_resources(<product target> <product name>)
#
# The product's table: the shared resources, then those of the product's
# resources/resources.txt (called from the product's folder).
function(velqo_add_product_resources target product_name)
    get_property(common_names GLOBAL PROPERTY VELQO_COMMON_RESOURCE_NAMES)
    get_property(common_files GLOBAL PROPERTY VELQO_COMMON_RESOURCE_FILES)
    if(NOT common_names)
        message(FATAL_ERROR "velqo_add_product_resources: add the resources folder before the products")
    endif()

    _velqo_read_resource_list(paths "${CMAKE_CURRENT_SOURCE_DIR}/resources/resources.txt")
    _velqo_resource_names(own_names ${paths})
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/resources")
    _velqo_resource_files(own_files "${CMAKE_CURRENT_SOURCE_DIR}/resources" "${generated}/images" ${paths})

    set(data_namespace "Velqo${product_name}Resources")
    velqo_embed_files(${target}_resource_data NAMESPACE ${data_namespace} FILES ${own_files})

    set(names ${common_names} ${own_names})
    set(files ${common_files} ${own_files})
    list(LENGTH names count)
    list(LENGTH common_names common_count)

    set(enumerators "")
    set(name_texts "")
    set(entries "")
    set(manifest "")
    set(index 0)
    foreach(name IN LISTS names)
        list(GET files ${index} file)
        if(index LESS common_count)
            set(data "VelqoCommonResources::${name}")
        else()
            set(data "${data_namespace}::${name}")
        endif()
        string(APPEND enumerators "    ${name},\n")
        string(APPEND name_texts "        \"${name}\",\n")
        string(APPEND entries "        { &${data}, ${data}Size },\n")
        string(APPEND manifest "${name}\t${file}\n")
        math(EXPR index "${index} + 1")
    endforeach()

    file(CONFIGURE OUTPUT "${generated}/ProductResources.h" @ONLY CONTENT [=[
#pragma once

// Generated from resources/resources.txt and the product's own list: edit those.

#include "gui/resources/ResourceRegistry.h"

namespace velqo::gui
{
/** @product_name@'s embedded resources, in table order: the shared ones, then its own. */
enum class ResourceId : std::uint32_t
{
@enumerators@};

inline constexpr std::uint32_t numResources = @count@;
inline constexpr std::uint32_t numSharedResources = @common_count@;
} // namespace velqo::gui
]=])

    file(CONFIGURE OUTPUT "${generated}/ResourceTable.cpp" @ONLY CONTENT [=[
// Generated from resources/resources.txt and the product's own list: edit those.

#include "ProductResources.h"
#include "VelqoCommonResources.h"
#include "@data_namespace@.h"

#include <array>

namespace velqo::gui
{
namespace
{
    struct Entry
    {
        const char* const* data;
        int size;
    };

    const std::array<Entry, numResources> entries { {
@entries@    } };

    constexpr std::array<std::string_view, numResources> names { {
@name_texts@    } };
} // namespace

ResourceData getResourceData (std::uint32_t index) noexcept
{
    if (index >= entries.size())
        return {};

    return { *entries[index].data, static_cast<std::size_t> (entries[index].size) };
}

std::span<const std::string_view> getResourceNames() noexcept { return names; }
} // namespace velqo::gui
]=])

    file(CONFIGURE OUTPUT "${generated}/resources.manifest" CONTENT "${manifest}" @ONLY)

    add_library(${target}_resource_table OBJECT "${generated}/ResourceTable.cpp")
    target_include_directories(${target}_resource_table PUBLIC "${generated}")
    target_link_libraries(${target}_resource_table PRIVATE velqo_gui velqo_common_resource_data ${target}_resource_data)

    # The table's objects go straight onto every link line that takes the
    # product, before the framework libraries whose lookups they answer.
    target_include_directories(${target} PUBLIC "${generated}")
    target_link_libraries(${target}
        PUBLIC velqo_common_resource_data ${target}_resource_data
        INTERFACE $<TARGET_OBJECTS:${target}_resource_table>)
    set_property(TARGET ${target} PROPERTY VELQO_RESOURCE_MANIFEST "${generated}/resources.manifest")
endfunction()
