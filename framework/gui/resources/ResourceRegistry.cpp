/*
 * Finds resources by name or index and hands out their bytes, text or JSON. Names are resolved
 * through an index built once from the product's table, while bytes come from that table or, once
 * overrides exist, from the shared skin state under its mutex. The text and JSON readers build on
 * the same byte lookup.
 */
#include "gui/resources/ResourceJson.h"

#include "gui/skins/SkinState.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace velqo::gui
{
namespace
{
    using NameIndex = std::unordered_map<std::string_view, ResourceId>;

    const NameIndex& getNameIndex()
    {
        // Built on the first call, which C++ makes thread-safe for a local static. The keys are
        // views, so the name table must outlive the index.
        static const NameIndex index = [] {
            NameIndex names;
            const auto all = getResourceNames();

            // try_emplace keeps the first entry, so a duplicated name resolves to its lowest
            // index.
            for (std::uint32_t i = 0; i < all.size(); ++i)
                names.try_emplace (all[i], static_cast<ResourceId> (i));

            return names;
        }();

        return index;
    }

    juce::String decodeUtf8 (const ResourceData& bytes)
    {
        if (bytes.isEmpty())
            return {};

        // JUCE's validity check takes an int length, so larger input is cut to that range.
        const auto size = std::min (bytes.size, static_cast<std::size_t> (std::numeric_limits<int>::max()));

        if (juce::CharPointer_UTF8::isValidString (bytes.data, static_cast<int> (size)))
            return { juce::CharPointer_UTF8 (bytes.data), juce::CharPointer_UTF8 (bytes.data + size) };

        // A broken sequence at the very end would be read past the bytes:
        // decode a terminated copy, which stops at the zero.
        const std::string terminated (bytes.data, size);
        return juce::String (juce::CharPointer_UTF8 (terminated.c_str()));
    }
} // namespace

std::string toResourceName (std::string fileName)
{
    std::replace (fileName.begin(), fileName.end(), '.', '_');
    return fileName;
}

std::optional<ResourceId> findResourceIndex (std::string_view name)
{
    const auto& index = getNameIndex();

    if (const auto found = index.find (name); found != index.end())
        return found->second;

    return std::nullopt;
}

std::string_view getResourceName (ResourceId id) noexcept
{
    const auto names = getResourceNames();
    const auto index = static_cast<std::size_t> (id);
    return index < names.size() ? names[index] : std::string_view {};
}

std::uint32_t getNumResources() noexcept
{
    return static_cast<std::uint32_t> (getResourceNames().size());
}

ResourceId getNoResource() noexcept
{
    // The count is one past the last index: a table of 3 uses ids 0 to 2, and 3 means none.
    return static_cast<ResourceId> (getNumResources());
}

ResourceData getSkinResource (ResourceId id)
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    if (state.resourceOverrides.empty())
        return getResourceData (static_cast<std::uint32_t> (id));

    // Once anything is overridden, the override folders are the whole set.
    const auto& bytes = state.resourceOverrides[id];
    return bytes.empty() ? ResourceData {} : ResourceData { bytes.data(), bytes.size() };
}

juce::String getResourceText (ResourceId id)
{
    // Held across lookup and decoding so that override bytes cannot be dropped in between.
    // getSkinResource locks again on the same thread, so the mutex has to be recursive.
    const detail::SkinLock lock (detail::getSkinState().mutex);
    return decodeUtf8 (getSkinResource (id));
}

nlohmann::ordered_json parseResourceJson (ResourceId id)
{
    const detail::SkinLock lock (detail::getSkinState().mutex);
    const auto bytes = getSkinResource (id);
    // With no bytes the pointer is null; an empty literal gives the parser a valid empty range,
    // which it rejects by throwing.
    const auto* begin = bytes.data != nullptr ? bytes.data : "";
    return nlohmann::ordered_json::parse (begin, begin + bytes.size);
}
} // namespace velqo::gui
