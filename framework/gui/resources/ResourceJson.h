#pragma once

#include "gui/resources/ResourceRegistry.h"

#include <nlohmann/json.hpp>

namespace velqo::gui
{
/** The resource parsed as JSON with members kept in written order.
    @throws nlohmann::json::exception when the bytes are not JSON (no bytes
    included). Locks the skin mutex. [any thread] */
nlohmann::ordered_json parseResourceJson (ResourceId id);
} // namespace velqo::gui
