/*
 * Turns the product's JSON skin document into entries of a skin table. readSkinDocuments walks the
 * documents and hands the skin members to parseSkinObject, those of an imported document first, so
 * that the product's own skins can inherit from them or replace them. parseSkinObject copies from
 * parents already in the table, lays the object's own sections over that and stores the result, so
 * a parent has to be read before its children. A break of the format leaves as a JSON exception,
 * and skins stored before it remain in the table.
 */
#include "gui/skins/SkinDocuments.h"

#include "gui/resources/ResourceJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velqo::gui
{
namespace
{
    using Json = nlohmann::ordered_json;

    int truncateToInt (double value) noexcept
    {
        // Out-of-range numbers have no int; the nearest one is as good as any.
        if (std::isnan (value))
            return 0;

        // The clamp comes before the cast because converting a double outside int's range is
        // undefined behaviour. 3e9 gives 2147483647, and -2.7 gives -2.
        constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::lowest());
        constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
        return static_cast<int> (std::clamp (std::trunc (value), lowest, highest));
    }

    double getNumber (const Json& value)
    {
        // The library would also turn a boolean into a number.
        if (! value.is_number())
            throw Json::type_error::create (302, "type must be number, but is " + std::string (value.type_name()), &value);

        return value.get<double>();
    }

    // A file that is no resource still yields an id, so its key is stored and hides a parent's
    // picture of the same key instead of letting it show through.
    ResourceId findImage (const std::string& fileName)
    {
        if (const auto id = findResourceIndex (toResourceName (fileName)))
            return *id;

        return findResourceIndex ("error_png").value_or (getNoResource());
    }

    /** Calls the function with each member's key and value; a null section has
        none, anything but an object fails as the library does. */
    template <typename Function>
    void forEachMember (Json& object, const char* section, Function&& function)
    {
        const auto found = object.find (section);

        if (found == object.end() || found->is_null())
            return;

        for (auto member = found->begin(); member != found->end(); ++member)
            function (member.key(), member.value());
    }

    template <typename Value>
    void inherit (Skin::Map<Value>& own, const Skin::Map<Value>& parents)
    {
        own.insert (parents.begin(), parents.end());  // keeps the entries already there
    }

    // Copies the entries as they are now, so later changes to the parent do not reach this skin.
    // The name and the public flag are not inherited.
    void inheritFrom (Skin& skin, const Skin& parent)
    {
        inherit (skin.images, parent.images);
        inherit (skin.colours, parent.colours);
        inherit (skin.bounds, parent.bounds);
        inherit (skin.fonts, parent.fonts);
        inherit (skin.fontFiles, parent.fontFiles);
    }
} // namespace

juce::Colour parseSkinColour (std::string_view text) noexcept
{
    juce::uint32 argb = 0;

    // Letters inside ordinary words count too: "red" gives 0x000000ED, from its "e" and "d". The
    // cast through unsigned char keeps bytes above 0x7F from turning into negative character
    // codes.
    for (const auto character : text)
        if (const auto digit = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (static_cast<unsigned char> (character))); digit >= 0)
            argb = (argb << 4) | static_cast<juce::uint32> (digit);

    return juce::Colour (argb);
}

// The value is taken non-const on purpose: the mutable index operator pads a short array with
// nulls, so [1, 2, 3] gets a null at index 3 and getNumber throws. The const operator would be
// undefined there.
juce::Rectangle<int> parseSkinBounds (Json& value)
{
    // Indexing a null value makes it an array of nulls, which then fail as numbers.
    return { truncateToInt (getNumber (value[0])),
             truncateToInt (getNumber (value[1])),
             truncateToInt (getNumber (value[2])),
             truncateToInt (getNumber (value[3])) };
}

Skin& getOrAddSkin (SkinTable& table, const std::string& name)
{
    auto [position, added] = table.try_emplace (name);

    if (added)
        position->second.name = name;

    return position->second;
}

void parseSkinObject (const std::string& name, Json& object, SkinTable& table)
{
    // Built apart from the table and stored only at the end, so an exception midway leaves an
    // earlier skin of this name as it was. It also lets a skin name itself as a parent and extend
    // the imported skin it then replaces.
    Skin skin;
    skin.name = name;
    skin.isPublic = object.at ("public").get<bool>();

    // The first parent listed wins a shared key, because inherit keeps what is there. Grandparents
    // need no walk: a parent read earlier already holds what it inherited. A "parents" value that
    // is not an array is ignored.
    if (const auto parents = object.find ("parents"); parents != object.end() && parents->is_array())
        for (const auto& parentName : *parents)
            inheritFrom (skin, getOrAddSkin (table, parentName.get<std::string>()));

    // These sections run after the parents and assign rather than insert, so the object's own
    // value replaces an inherited one.
    forEachMember (object, "images", [&] (const std::string& key, Json& value) {
        skin.images.insert_or_assign (key, findImage (value.get<std::string>()));
    });
    forEachMember (object, "colours", [&] (const std::string& key, Json& value) {
        skin.colours.insert_or_assign (key, parseSkinColour (value.get<std::string>()));
    });
    forEachMember (object, "bounds", [&] (const std::string& key, Json& value) {
        skin.bounds.insert_or_assign (key, parseSkinBounds (value));
    });
    forEachMember (object, "fonts", [&] (const std::string& key, Json& value) {
        skin.fonts.insert_or_assign (key, juce::String (value.get<std::string>()));
    });
    forEachMember (object, "fontFiles", [&] (const std::string& key, Json& value) {
        skin.fontFiles.insert_or_assign (key, juce::String (value.get<std::string>()));
    });

    table.insert_or_assign (name, std::move (skin));
}

std::optional<std::string> readSkinDocuments (SkinTable& table)
{
    const auto productDocument = findResourceIndex ("skins_json");
    auto document = parseResourceJson (productDocument.value_or (getNoResource()));

    // Only a leading "import" counts, and an imported document imports nothing.
    if (document.is_object() && ! document.empty() && document.begin().key() == "import")
    {
        if (const auto imported = findResourceIndex (document.begin()->get<std::string>()))
        {
            auto common = parseResourceJson (*imported);

            // Apart from "import", an imported document may hold only skin objects. A
            // "defaultSkin" text here would go to parseSkinObject and throw.
            for (auto member = common.begin(); member != common.end(); ++member)
                if (member.key() != "import")
                    parseSkinObject (member.key(), member.value(), table);
        }
    }

    std::optional<std::string> defaultSkinName;

    // ordered_json iterates in the order of the text, so a skin can inherit from members written
    // above it.
    for (auto member = document.begin(); member != document.end(); ++member)
    {
        if (member.key() == "import")
            continue;

        // May stand anywhere among the members, but the name reaches the caller only when every
        // member has parsed.
        if (member.key() == "defaultSkin")
            defaultSkinName = member->get<std::string>();
        else
            parseSkinObject (member.key(), member.value(), table);
    }

    return defaultSkinName;
}
} // namespace velqo::gui
