/*
 * Turns command line options into a set of PNG pictures, one for each combination of skin, scale,
 * sheet and language that applies. Skin, GUI scale and translation are state of the whole process,
 * so the nested loops set them just before a sheet lays itself out and draws, and the end of the
 * run resets or releases them. A skin that cannot be set or a picture that cannot be written is
 * counted and the loops go on, so one bad combination does not cost the others. The count decides
 * between exit codes 0 and 1, while 2 stands for arguments that could not be read.
 */
#include "RenderTool.h"

#include "ImageSheet.h"

#include "gui/skins/GUIScale.h"
#include "gui/skins/SkinAccess.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace velqo::tools::render
{
namespace
{
    struct Options
    {
        juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile ("contact-sheets");
        juce::String skins = "public";
        // Empty means that every sheet is drawn, otherwise a sheet is drawn only if its getName()
        // is in the list.
        juce::StringArray sheets;
        std::vector<float> scales { 1.0f, 2.0f };
        std::vector<gui::Language> languages { gui::Language::English };
    };

    // Reads the arguments as pairs of option and value, starting after the program's name. An
    // unknown option, or a last option without its value, gives nullopt, which the caller answers
    // with the usage line.
    std::optional<Options> parse (int argc, char** argv)
    {
        Options options;

        for (int i = 1; i < argc; ++i)
        {
            const juce::String argument (argv[i]);

            if (i + 1 >= argc)
                return std::nullopt;

            const juce::String value (argv[++i]);

            if (argument == "--out")
                options.folder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else if (argument == "--skins")
                options.skins = value;
            else if (argument == "--sheets")
                options.sheets = juce::StringArray::fromTokens (value, ",", {});
            else if (argument == "--languages")
            {
                // The default has to go first, or naming one language would draw English as well.
                options.languages.clear();
                for (const auto& code : juce::StringArray::fromTokens (value, ",", {}))
                    options.languages.push_back (gui::utilities::languageFromCode (code));
            }
            else if (argument == "--scales")
            {
                options.scales.clear();
                // Text that is not a number reads as 0, so the check drops it together with zero
                // and negative scales: "1,x,2" leaves 1 and 2.
                for (const auto& scale : juce::StringArray::fromTokens (value, ",", {}))
                    if (scale.getFloatValue() > 0.0f)
                        options.scales.push_back (scale.getFloatValue());
            }
            else
                return std::nullopt;
        }

        return options;
    }

    std::vector<std::string> chooseSkins (const juce::String& which)
    {
        if (which == "all")
            return gui::getSkinNames();

        if (which == "public")
            return gui::getPublicSkinNames();

        std::vector<std::string> named;
        for (const auto& name : juce::StringArray::fromTokens (which, ",", {}))
            named.push_back (name.toStdString());
        return named;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // A FileOutputStream appends to a file that exists, so the picture of an earlier run has
        // to go first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    juce::String scaleText (float scale)
    {
        return juce::String (scale).trimCharactersAtEnd (".0");
    }
} // namespace

juce::Image renderSheet (Sheet& sheet, const SheetContext& context)
{
    const auto bounds = sheet.layOut (context);

    if (sheet.scalesItself())
    {
        // The layout is in final pixels already, and a transform here would scale it a second
        // time. The lower bound of 1 keeps the image valid when the layout is empty.
        juce::Image image (juce::Image::ARGB, std::max (1, bounds.getWidth()), std::max (1, bounds.getHeight()), true);
        juce::Graphics g (image);
        sheet.draw (g, context);
        return image;
    }

    // The scaled size is cut to whole pixels, so a layout 301 wide at scale 1.5 gives an image 451
    // wide.
    juce::Image image (juce::Image::ARGB, std::max (1, static_cast<int> (static_cast<float> (bounds.getWidth()) * context.scale)),
                       std::max (1, static_cast<int> (static_cast<float> (bounds.getHeight()) * context.scale)), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (context.scale));
    sheet.draw (g, context);
    return image;
}

int runRenderTool (int argc, char** argv, const juce::String& product, SheetFactory makeExtraSheets)
{
    const auto options = parse (argc, argv);

    if (! options.has_value())
    {
        std::fprintf (stderr, "usage: %s [--out <folder>] [--skins all|public|<name>,...] [--scales 1,2] [--sheets <name>,...] "
                              "[--languages en,gr,...]\n", argv[0]);
        return 2;
    }

    // Declared before the sheets, so JUCE runs while they are made and is shut down only after
    // they are gone.
    const juce::ScopedJuceInitialiser_GUI juce;

    if (const auto loaded = gui::loadSkins(); loaded.failed())
        std::fprintf (stderr, "%s\n", loaded.getErrorMessage().toRawUTF8());

    Sheets sheets;
    sheets.push_back (std::make_unique<ImageSheet>());
    if (makeExtraSheets != nullptr)
        for (auto& sheet : makeExtraSheets())
            sheets.push_back (std::move (sheet));

    const auto folder = options->folder.getChildFile (product);
    auto failures = 0;

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        failures = 1;
    }

    for (const auto& skin : chooseSkins (options->skins))
    {
        // A different name coming back means the requested skin is not in force, so all of its
        // pictures are skipped and counted as one failure.
        if (gui::setSkin (skin) != skin)
        {
            std::fprintf (stderr, "%s has no skin %s\n", product.toRawUTF8(), skin.c_str());
            ++failures;
            continue;
        }

        for (const auto scale : options->scales)
        {
            gui::storeGUIScale (scale);

            for (auto& sheet : sheets)
            {
                if (! options->sheets.isEmpty() && ! options->sheets.contains (sheet->getName()))
                    continue;

                for (const auto language : options->languages)
                {
                    const auto english = language == gui::Language::English;

                    // A sheet without texts is drawn for the first language in the list only, and
                    // its file name carries no language code.
                    if (! sheet->dependsOnLanguage() && language != options->languages.front())
                        continue;

                    gui::utilities::loadTranslation (language);
                    const auto suffix = sheet->dependsOnLanguage() && ! english ? "-" + gui::utilities::languageToCode (language) : juce::String();
                    const auto file = folder.getChildFile (juce::String (skin) + "-" + sheet->getName() + suffix + "@" + scaleText (scale) + "x.png");

                    if (writePng (renderSheet (*sheet, { product, skin, scale, language }), file))
                        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
                    else
                        ++failures;
                }
            }
        }
    }

    // The product's sheets hold its processor, which holds the skins too.
    sheets.clear();
    // Leaves the process in English and at scale 1, whatever the last picture used.
    gui::utilities::loadTranslation (gui::Language::English);
    gui::storeGUIScale (1.0f);
    gui::releaseSkins();
    return failures == 0 ? 0 : 1;
}
} // namespace velqo::tools::render
