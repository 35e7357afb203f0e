/*
 * Supplies the framework's resource lookup functions from an in-memory table that tests can alter.
 * The table is filled with defaults on first use, in the order of the name list, so a position in
 * that list is also the resource's index. Tests swap bytes with set() and restore them with
 * reset(), and later lookups through getResourceData() see the change. Pictures are drawn and
 * encoded to PNG at run time.
 */
#include "support/FixtureResources.h"

#include "gui/resources/ResourceRegistry.h"

#include <array>
#include <iterator>
#include <map>

namespace velqo::test::fixtureResources
{
namespace
{
    constexpr auto numNames = std::size (names);

    const char* const commonDocument = R"json({
  "CommonBase": {
    "public": false,
    "images": { "bell": "bell.png", "knob": "knob.png", "error": "error.png", "empty": "empty.png" },
    "colours": { "bg": "#FF202020", "text_colour": "#FFFFFFFF", "icon_colour": "#8000FF00" },
    "bounds": { "header": [0, 0, 800, 32] },
    "fonts": { "default_windows": "Work Sans Medium, 14" },
    "fontFiles": { "Work Sans Medium": "WorkSans_Medium.ttf" }
  },
  "CommonDefault": { "public": false, "parents": ["CommonBase"], "colours": { "bg": "#FF303030" } }
})json";

    // The import value is the table name under which commonDocument is served, so the two must
    // change together.
    const char* const productDocument = R"json({
  "import": "common_json",
  "defaultSkin": "Default",
  "Product": { "public": false, "images": { "velqo_logo": "logo.png" }, "bounds": { "plugin": [0, 0, 800, 332] } },
  "Default": { "public": true, "parents": ["CommonDefault", "Product"] },
  "Bright": { "public": true, "parents": ["CommonBase", "Product"], "colours": { "bg": "#FFD5DDDF" } }
})json";

    // A doubled backslash leaves a literal \n inside the key or text, while a single one ends the
    // line of the file.
    const char* const greekTranslation = "language: Greek\n"
                                         "countries: gr\n"
                                         "\n"
                                         "\"#Undo\" = \"Αναίρεση\"\n"
                                         "\"#Help\\nShows the hints\" = \"Βοήθεια\\nΔείχνει τις υποδείξεις\"\n";

    std::string makeStrip()
    {
        // Four 8 x 8 frames, each a shade brighter.
        juce::Image strip (juce::Image::ARGB, 32, 8, true);
        juce::Graphics g (strip);

        // Frame 0 covers x 0 to 7 at grey level 0.25, and frame 3 covers x 24 to 31 at 1.0.
        for (int frame = 0; frame < 4; ++frame)
        {
            g.setColour (juce::Colour::greyLevel (0.25f * static_cast<float> (frame + 1)));
            g.fillRect (frame * 8, 0, 8, 8);
        }

        return toPng (strip);
    }

    // Builds the bytes anew on each call and never reads the table, so defaults stay available
    // after a test has replaced them.
    std::string makeDefault (std::string_view name)
    {
        if (name == "common_json") return commonDocument;
        if (name == "skins_json") return productDocument;
        if (name == "bell_png") return makePng (16, 12, juce::Colour (0x80FFFFFF));
        if (name == "broken_png") return makePng (6, 6, juce::Colours::magenta);
        if (name == "error_png") return makePng (5, 5, juce::Colours::red);
        if (name == "empty_png") return makePng (1, 1, juce::Colours::transparentBlack);
        if (name == "knob_png") return makeStrip();
        if (name == "logo_png") return makePng (40, 10, juce::Colours::white);
        if (name == "vector_svg") return R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#ff0000"/></svg>)";
        if (name == "greek_txt") return greekTranslation;
        if (name == "WorkSans_Medium_ttf") return "not a font";
        // Drops the four characters of "_txt", so "german_txt" gives "language: german". A name
        // added to the list without a line of its own above ends up here too.
        return "language: " + std::string (name.substr (0, name.size() - 4)) + "\n";
    }

    /** Each resource's bytes, followed by one more byte. */
    struct Stored
    {
        std::string bytes;
        // The length handed out, which is one less than bytes.size() when set() has appended its
        // extra byte. Otherwise the following byte is the string's own terminating zero.
        std::size_t size = 0;
    };

    std::array<Stored, numNames>& getTable()
    {
        // A function-local static is built on first call, so the table is ready even if something
        // asks during static initialisation.
        static std::array<Stored, numNames> table = [] {
            std::array<Stored, numNames> defaults;

            for (size_t i = 0; i < numNames; ++i)
            {
                defaults[i].bytes = makeDefault (names[i]);
                defaults[i].size = defaults[i].bytes.size();
            }

            return defaults;
        }();

        return table;
    }

    std::size_t indexOf (std::string_view name)
    {
        for (size_t i = 0; i < numNames; ++i)
            if (names[i] == name)
                return i;

        // An unknown name asserts in debug builds, then yields an index one past the end.
        jassertfalse;
        return numNames;
    }
} // namespace

void set (std::string_view name, std::string bytes, bool unterminated)
{
    // at() throws for that past-the-end index, so a misspelt name changes nothing.
    auto& stored = getTable().at (indexOf (name));
    // Taken before the move, which leaves the source string unspecified, and before the extra byte
    // is added.
    stored.size = bytes.size();
    stored.bytes = std::move (bytes);

    if (unterminated)
        stored.bytes.push_back ('X');
}

void reset()
{
    for (const auto name : names)
        set (name, makeDefault (name));
}

std::string getDefault (std::string_view name) { return makeDefault (name); }

std::string makePng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    // Sets the pixels instead of blending over them, so a translucent colour keeps its alpha.
    image.clear (image.getBounds(), colour);
    return toPng (image);
}

std::string toPng (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    // Built with an explicit length, because PNG data contains zero bytes.
    return { static_cast<const char*> (stream.getData()), stream.getDataSize() };
}
} // namespace velqo::test::fixtureResources

namespace velqo::gui
{
ResourceData getResourceData (std::uint32_t index) noexcept
{
    auto& table = test::fixtureResources::getTable();

    // An index past the end and a resource set to no bytes both give the same empty result.
    if (index >= table.size() || table[index].size == 0)
        return {};

    // Points into the table's string, so the data must not be used after set() or reset() replaces
    // that resource.
    return { table[index].bytes.data(), table[index].size };
}

// The span views the constant name array itself, so entry i matches index i of getResourceData().
std::span<const std::string_view> getResourceNames() noexcept { return test::fixtureResources::names; }
} // namespace velqo::gui
