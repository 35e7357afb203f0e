/*
 * Reads the command line, loads the SVG sources and writes one PNG, either a single picture or a
 * contact sheet of many. main() picks renderOne() or renderSheet(); both stop at the first problem
 * through fail(), whose 1 becomes the exit code. Both hand their image to writePng(), so a source
 * that cannot be rendered leaves an existing output untouched.
 */
#include "ContactSheet.h"
#include "PngFile.h"
#include "SvgPicture.h"

#include <cstdio>
#include <optional>

// velqo_svg_render: renders the project's SVG picture sources to PNG at build
// time, and draws contact sheets of them for the designer.
//
//   velqo_svg_render <source.svg> <picture.png>
//   velqo_svg_render --sheet <sheet.png> [--width <pixels>] [--backdrop <#background>[:<#tint>]]... <source.svg>...

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // Written beside the target and moved over it at the end, so an interrupted run leaves no
    // half-written PNG under the final name.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");

    if (! file.getParentDirectory().createDirectory())
        return false;

    {
        // The inner scope closes the stream before the move: Windows does not move a file that is
        // still open.
        juce::FileOutputStream stream (temporary);

        // JUCE opens an existing file at its end, so a part file left by a failed run is rewound
        // and emptied first.
        if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate())
            return false;

        if (! velqo::tools::PngFile::write (image, stream))
            return false;
    }

    return temporary.moveFileTo (file);
}

juce::File argumentFile (const juce::String& argument)
{
    // Relative paths start at the working directory; absolute ones are kept as they are.
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "velqo_svg_render: %s\n", message.toRawUTF8());
    return 1;
}

int renderOne (const juce::File& source, const juce::File& target)
{
    const velqo::tools::SvgPicture picture (source);

    if (! picture.isValid())
        return fail (source.getFullPathName() + ": " + picture.getError());

    if (! writePng (picture.render(), target))
        return fail ("cannot write " + target.getFullPathName());

    return 0;
}

std::optional<velqo::tools::ContactSheet::Backdrop> parseBackdrop (const juce::String& text)
{
    // Without a colon the whole text is the background and the tint is empty: "#202020" gives
    // "202020" and no tint.
    const auto background = text.upToFirstOccurrenceOf (":", false, false).trimCharactersAtStart ("#");
    const auto tint = text.fromFirstOccurrenceOf (":", false, false).trimCharactersAtStart ("#");

    if (background.length() != 6 || (tint.isNotEmpty() && tint.length() != 6))
        return std::nullopt;

    // The six digits carry no alpha, so it is added: 202020 becomes 0xff202020, which is opaque.
    velqo::tools::ContactSheet::Backdrop backdrop { juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) background.getHexValue32())),
                                                   std::nullopt };

    if (tint.isNotEmpty())
        backdrop.tint = juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) tint.getHexValue32()));

    return backdrop;
}

int renderSheet (const juce::StringArray& arguments)
{
    // The flag itself counts as one of the three.
    if (arguments.size() < 3)
        return fail ("--sheet needs an output file and at least one source");

    const auto target = argumentFile (arguments[1]);
    std::vector<velqo::tools::ContactSheet::Backdrop> backdrops;
    juce::StringArray sources;
    auto width = 1800;

    for (int i = 2; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--width" && i + 1 < arguments.size())
        {
            // Text that is not a number reads as 0 and so becomes 200.
            width = juce::jmax (200, arguments[++i].getIntValue());
        }
        else if (arguments[i] == "--backdrop" && i + 1 < arguments.size())
        {
            const auto backdrop = parseBackdrop (arguments[++i]);

            // The index has already moved on to the value, so the message quotes the text that was
            // refused.
            if (! backdrop.has_value())
                return fail ("a backdrop is #rrggbb or #rrggbb:#rrggbb, not " + arguments[i]);

            backdrops.push_back (*backdrop);
        }
        else
        {
            sources.add (arguments[i]);
        }
    }

    // A dark and a light backdrop; this also keeps the list from being empty, which ContactSheet
    // relies on.
    if (backdrops.empty())
        backdrops = { { juce::Colour (0xff202020), std::nullopt }, { juce::Colour (0xffd5dddf), std::nullopt } };

    velqo::tools::ContactSheet sheet (backdrops, width);

    for (const auto& path : sources)
    {
        const auto source = argumentFile (path);
        const velqo::tools::SvgPicture picture (source);

        // One bad source ends the run before anything is written.
        if (! picture.isValid())
            return fail (source.getFullPathName() + ": " + picture.getError());

        sheet.add (source.getFileNameWithoutExtension(), picture);
    }

    if (! writePng (sheet.render(), target))
        return fail ("cannot write " + target.getFullPathName());

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Drawables are components: JUCE wants its message manager, though nothing is shown.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;

    // Starts after the program's name. The conversion is explicit, as JUCE's plain constructor
    // expects ASCII and paths may hold other characters.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Tested before the count below, since a sheet takes any number of sources.
    if (arguments.size() >= 1 && arguments[0] == "--sheet")
        return renderSheet (arguments);

    if (arguments.size() != 2)
        return fail ("usage: velqo_svg_render <source.svg> <picture.png> | --sheet <sheet.png> [--width <pixels>] "
                     "[--backdrop <#background>[:<#tint>]]... <source.svg>...");

    return renderOne (argumentFile (arguments[0]), argumentFile (arguments[1]));
}
