#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velqo::gui
{
/** One product's embedded resources (pictures, the two skin documents, the
    font, the translations), by their index in the product's table: the
    resources every product shares first, then the product's own.

    Each product's build generates the enumerators, named by resource name,
    in its "ProductResources.h". The framework is built once for all products,
    so it sees only this declaration and reaches a resource by name
    (findResourceIndex) where it needs one. */
enum class ResourceId : std::uint32_t;

/** The bytes of one resource: a pointer and a byte count, (null, 0) when there
    are none. The bytes are not zero-terminated. Embedded bytes live as long as
    the library; an override's live until the skins are released. */
struct ResourceData
{
    const char* data = nullptr;
    std::size_t size = 0;

    bool isEmpty() const noexcept { return data == nullptr || size == 0; }
};

//==============================================================================
// Every product defines these two, generated from its resource lists
// (cmake/VelqoResources.cmake); test programs define fixtures of their own.

/** The embedded bytes of the resource at that index; (null, 0) for an index
    outside the table. A plain lookup: allocates nothing, takes no lock.
    [any thread] */
ResourceData getResourceData (std::uint32_t index) noexcept;

/** The resource names in index order. [any thread] */
std::span<const std::string_view> getResourceNames() noexcept;

//==============================================================================
/** A file name's resource name: every "." replaced by "_" ("error.png" is
    error_png, "a.b.c" is a_b_c). */
std::string toResourceName (std::string fileName);

/** The resource of exactly that name (case included); nothing otherwise.
    [any thread] */
std::optional<ResourceId> findResourceIndex (std::string_view name);

/** The name of a resource; empty for an id outside the table. [any thread] */
std::string_view getResourceName (ResourceId id) noexcept;

/** How many resources the product's table holds. [any thread] */
std::uint32_t getNumResources() noexcept;

/** An id outside the table: it reads as no bytes. [any thread] */
ResourceId getNoResource() noexcept;

/** The bytes of a resource, the developer override included: once any
    override file is registered every resource comes from the override files,
    and one without a file reads as empty. Locks the skin mutex; copy or
    decode the bytes at once. [any thread] */
ResourceData getSkinResource (ResourceId id);

/** The resource decoded as UTF-8 over exactly its byte count; empty for no
    bytes. Bytes that are not valid UTF-8 are decoded as far as they go.
    Locks the skin mutex. [any thread] */
juce::String getResourceText (ResourceId id);
} // namespace velqo::gui
