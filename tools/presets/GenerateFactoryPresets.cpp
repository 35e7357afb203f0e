// Writes a product's factory preset documents from its source table:
//     <product>_generate_presets <table> <documents folder>
// Compiled once per product (every product defines the same global names)
// with that product's presets/FactoryPresetRules.cpp. Documents of the
// folder that the table no longer makes are removed.

#include "presets/FactoryPresetGenerator.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <table> <documents folder>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto folder = here.getChildFile (argv[2]);

    try
    {
        const auto table = velqo::presets::PresetTable::load (here.getChildFile (argv[1]));
        const auto presets = velqo::presets::generateFactoryPresets (table, velqo::presets::makeProductRules());

        if (const auto created = folder.createDirectory(); created.failed())
            throw std::runtime_error (created.getErrorMessage().toStdString());

        juce::StringArray written;
        for (const auto& preset : presets)
        {
            const auto file = folder.getChildFile (preset.fileName);
            if (! file.replaceWithData (preset.text.getData(), preset.text.getSize()))
                throw std::runtime_error (("could not write " + file.getFullPathName()).toStdString());
            written.add (preset.fileName);
        }

        for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
            if (! written.contains (stale.getFileName()))
                stale.deleteFile();

        std::printf ("%d documents in %s\n", written.size(), folder.getFullPathName().toRawUTF8());
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "%s\n", error.what());
        return 1;
    }
}
