#pragma once

#include "gui/skins/Skin.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velqo::gui
{
/** The skin of that name; an empty, non-public one is added when the table
    has none. */
Skin& getOrAddSkin (SkinTable& table, const std::string& name);

/** A colour text of a skin document: every hexadecimal digit, either case, is
    shifted in, most significant first; anything else is skipped; the last
    eight digits count, read as 0xAARRGGBB. "#FF0000" is therefore fully
    transparent, and a text without digits transparent black. */
juce::Colour parseSkinColour (std::string_view text) noexcept;

/** A bounds value: the first four elements of an array, numbers truncated
    toward zero, as x, y, width, height; further elements are ignored.
    @throws nlohmann::json::type_error for anything else (null, fewer than four
    elements, a non-number among them, a value that is not an array). */
juce::Rectangle<int> parseSkinBounds (nlohmann::ordered_json& value);

/** Builds the skin named `name` from its object and stores it in the table,
    replacing a skin of that name.

    Parents are taken from the table as it stands, in order, each entry only
    where the skin has none of that key yet (a parent missing from the table
    is added to it as an empty, non-public skin and gives nothing); then the
    object's own "images", "colours", "bounds", "fonts" and "fontFiles"
    overwrite what they name. An image file that is no resource maps to
    error_png.
    @throws nlohmann::json::exception when the object breaks the format:
    "public" missing or not a boolean, a value of the wrong type, a section
    that is not an object or null. */
void parseSkinObject (const std::string& name, nlohmann::ordered_json& object, SkinTable& table);

/** Reads the product's skin document (skins_json) into the table: first the
    skin objects of the document its leading "import" names (when that is a
    resource), then its own members in order: "import" is skipped,
    "defaultSkin" is returned, every other member is a skin object. Nothing
    is returned when the document has no "defaultSkin".
    @throws nlohmann::json::exception for a document that is not JSON or
    breaks the format; the skins read until then stay in the table.
    Call with the skin mutex held. */
std::optional<std::string> readSkinDocuments (SkinTable& table);
} // namespace velqo::gui
