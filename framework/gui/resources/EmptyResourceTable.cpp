/*
 * Supplies an empty resource table, in which lookups find no bytes or names.
 */
#include "gui/resources/ResourceRegistry.h"

namespace velqo::gui
{
ResourceData getResourceData (std::uint32_t) noexcept { return {}; }

std::span<const std::string_view> getResourceNames() noexcept { return {}; }
} // namespace velqo::gui
