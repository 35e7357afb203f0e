// Plays the fixed input through every factory preset of a built bundle and
// draws what comes out as spectrograms, one image per preset and contact
// sheets of ten beside the dry input and the default state, and with --wav
// the output as a sound file beside each image, for listening:
//     velqo_preset_spectrograms <bundle> <table> <output folder> [--side-chain] [--wav]
// The parameter locks are switched off (in a settings file of a temporary
// application-data folder), so that a preset's levels and algorithm apply.

#include "presets/FixedInput.h"
#include "presets/PresetHosting.h"
#include "presets/PresetTable.h"
#include "presets/Spectrogram.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>

namespace
{
using namespace velqo::presets;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The height is per channel. drawSpectrogram stacks two with a dividing row, so an image is 480 by
// 301 pixels.
constexpr int imageWidth = 480, channelHeight = 150;
// With the two reference images in front, a full sheet has 12 cells, which fills four rows of
// three.
constexpr int presetsPerSheet = 10;

// The variable applies to the whole process and replaces a value already set, so this has to run
// before the first plugin is loaded. createDirectory also makes the missing parents, among them
// the base folder itself.
void useUnlockedSettings (const juce::File& base, const juce::String& product)
{
    ::setenv ("VELQO_APP_DATA_BASE", base.getFullPathName().toRawUTF8(), 1);
    const auto folder = base.getChildFile ("Velqo").getChildFile (product);
    folder.createDirectory();
    folder.getChildFile ("settings.global")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<globalSettings version=\"6\" inputLevelLock=\"0\" "
                          "outputLevelLock=\"0\" algorithmLock=\"0\" sideChainLevelLock=\"0\"/>\n");
}

// Fixes the size and rate, so that references and presets can be compared pixel by pixel.
juce::Image drawOutput (const juce::AudioBuffer<float>& audio)
{
    return drawSpectrogram (audio, sampleRate, imageWidth, channelHeight);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s <bundle> <table> <output folder> [--side-chain] [--wav]\n", argv[0]);
        return 2;
    }

    // Has to exist before a plugin is loaded and outlive the last one, as hosting needs JUCE's
    // message manager.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto here = juce::File::getCurrentWorkingDirectory();
    // The bundle, or the binary inside it (Name.vst3/Contents/<arch>/Name.so).
    auto bundleFile = here.getChildFile (argv[1]);
    // Three steps up lead from Name.so to <arch>, to Contents and to Name.vst3.
    if (bundleFile.existsAsFile())
        bundleFile = bundleFile.getParentDirectory().getParentDirectory().getParentDirectory();
    const auto bundle = bundleFile.getFullPathName();
    const auto output = here.getChildFile (argv[3]);
    juce::StringArray flags;
    for (int i = 4; i < argc; ++i)
        flags.add (argv[i]);
    const auto withSideChain = flags.contains ("--side-chain");
    const auto withSound = flags.contains ("--wav");
    // This only picks an unused name; the folder appears once the settings are written.
    const auto base = juce::File::createTempFile ("velqo-spectrograms");

    try
    {
        // The table comes first because its product name decides which folder the settings go to.
        const auto table = PresetTable::load (here.getChildFile (argv[2]));
        useUnlockedSettings (base, table.product);
        output.createDirectory();

        const auto input = makeFixedInput (sampleRate);
        const auto sideChain = makeFixedSideChain (sampleRate);

        // Loads a new plugin for each call, so that no tail or setting of one preset reaches the
        // next. An empty name skips the program change and gives the default state.
        const auto render = [&] (const juce::String& programName) {
            juce::String error;
            auto plugin = loadBundle (bundle, sampleRate, blockSize, withSideChain, true, error);
            if (plugin == nullptr)
                throw std::runtime_error (error.toStdString());

            if (programName.isNotEmpty())
            {
                const auto program = findProgram (*plugin, programName);
                if (! program.has_value())
                    throw std::runtime_error (("no program " + programName).toStdString());
                plugin->setCurrentProgram (*program);
                settle();
            }

            return renderThrough (*plugin, input, withSideChain ? &sideChain : nullptr, blockSize);
        };

        // Rendered once and then copied to the head of each sheet.
        const std::pair<juce::String, juce::Image> references[] { { "(input)", drawOutput (input) }, { "(default)", drawOutput (render ({})) } };
        std::vector<std::pair<juce::String, juce::Image>> sheet (std::begin (references), std::end (references));
        auto sheets = 0;

        const auto writeImage = [] (const juce::Image& image, const juce::File& file) {
            // FileOutputStream appends to an existing file, so without the deletion an image of an
            // earlier run would stay in front of the new one.
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;
            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
                throw std::runtime_error (("could not write " + file.getFullPathName()).toStdString());
        };

        // The writer owns the stream, and its destruction at the end of the call completes the
        // header and closes the file. Old files are deleted first for the same reason as the
        // images.
        const auto writeSound = [] (const juce::AudioBuffer<float>& audio, const juce::File& file) {
            file.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 24, {}, 0));
            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
                throw std::runtime_error (("could not write " + file.getFullPathName()).toStdString());
        };

        for (size_t index = 0; index < table.presets.size(); ++index)
        {
            const auto& row = table.presets[index];
            // Programs are looked up as category and name joined by " | ", so the table has to
            // spell both as the plugin does; a name that is not found ends the whole run.
            const auto audio = render (row.category.name + " | " + row.name);
            const auto image = drawOutput (audio);
            const auto file = output.getChildFile (makeDocumentFileName (static_cast<int> (index), row.name)).withFileExtension ("png");
            writeImage (image, file);
            if (withSound)
                writeSound (audio, file.withFileExtension ("wav"));
            sheet.emplace_back (juce::String (index) + " " + row.name, image);

            // Writes a sheet when it is full or the presets run out. 23 presets give sheets of 10,
            // 10 and 3; with 20, both conditions meet on the last preset and still write one
            // sheet.
            if (sheet.size() == presetsPerSheet + std::size (references) || index + 1 == table.presets.size())
            {
                writeImage (drawContactSheet (sheet, 3, 360), output.getChildFile ("sheet_" + juce::String (++sheets).paddedLeft ('0', 2) + ".png"));
                // Starts the next sheet with the references alone.
                sheet.assign (std::begin (references), std::end (references));
            }
        }

        // Each plugin was destroyed when its render returned, so none is still using the settings
        // folder. The error path below deletes it as well.
        base.deleteRecursively();
        std::printf ("%d spectrograms and %d sheets in %s\n", static_cast<int> (table.presets.size()), sheets,
                     output.getFullPathName().toRawUTF8());
        return 0;
    }
    catch (const std::exception& error)
    {
        base.deleteRecursively();
        std::fprintf (stderr, "%s\n", error.what());
        return 1;
    }
}
