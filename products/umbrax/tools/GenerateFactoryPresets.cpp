// Writes Umbrax's six factory preset documents from the framework's defaults
// plus each template's settings. Run it after a change of the parameter
// layout or of the modulation board's stored form:
//     umbrax_generate_presets <products/umbrax/presets folder>

#include "PluginProcessor.h"

#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/modulation/ModulationState.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
using namespace velqo;

/** Stored value of member `member` of an enumeration with `count` members. */
double member (int memberIndex, int count) { return static_cast<double> (memberIndex) / static_cast<double> (count - 1); }

// These four turn a choice's index into its stored 0..1 value, index / (count - 1): kindOf (2) is
// 2 / 12 = 0.1667 and divisionOf (4) is 4 / 8 = 0.5. The counts must match the enumerations, as a
// different count shifts every value except that of index 0.
double kindOf (int kindIndex) { return member (kindIndex, 13); }
double shapeOf (int shapeIndex) { return member (shapeIndex, 8); }
double bpmTypeOf (int typeIndex) { return member (typeIndex, 7); }
double divisionOf (int divisionIndex) { return member (divisionIndex, 9); }

// Indices into the 13 kinds that kindOf() scales, not stored values. The gap at 3 and 4 is kinds
// that no template here uses.
constexpr int lfo = 0, customLFO = 1, random = 2, ampFollower = 5, pitchFollower = 6;

// One target of a modulation slot. Channels count from 1 with the pads last, so 21 and 22 are the
// left pad's x and y, and 23 and 24 the right one's. The depth may be negative, as in Minitaur's
// second slot.
struct Route
{
    int ccValueChannel; // 1..24
    double depth = 0.5;
};

// What a template changes in one modulator. Each key in settings must name a child element of the
// modulator, since setRanged() looks it up by that name, and its value must already be normalised
// to 0..1.
struct Slot
{
    int number; // 1..24
    bool on = true;
    int kind = lfo;
    std::vector<std::pair<juce::Identifier, double>> settings {};
    std::vector<Route> routes {};
    std::vector<juce::Point<float>> customCurve {};
};

// Both numbers are in MIDI units, 0..127, and makePreset() divides them by 127. The value is a
// double so that it can lie between two MIDI steps, such as 83.63.
struct Channel
{
    int ccNumber;
    double ccValue = 64.0;
};

// One preset as differences from the default patch. There are 24 channels but only 22 labels,
// because each XY pad covers two channels under a single label.
struct Template
{
    const char* fileName;
    const char* displayName;
    const char* subCategory;
    std::array<Channel, 24> channels;
    std::array<const char*, 22> labels;
    bool showModulation = false;
    // A normalised index over the 24 slots, counted from 0: slot 12 is stored as 11 / 23.
    double activeModulator = 0.0;
    bool bypassModulation = false;
    // Slot numbers, from 1, whose autoOn is cleared. A slot can be listed here without an entry in
    // slots, as slot 1 is in Blank.
    std::vector<int> namedSlots {};
    std::vector<Slot> slots {};
};

// In control order: the 20 single controls first, then one combined label for each pad.
constexpr std::array<const char*, 22> standardLabels {
    "Volume", "Modulation", "Breath", "Effect Control 1", "Effect Control 2", "Glide", "Foot Pedal",
    "Sound Control 1", "Sound Control 6", "Sound Control 7", "Sound Control 8", "Sound Control 9", "Sound Control 10",
    "Expression", "Reverb", "Tremolo", "Chorus", "Phaser", "Pan", "Balance",
    "Cutoff | Resonance", "Attack | Release",
};

// In the same order as the labels, but with two entries for each pad. The single controls take the
// default value 64, while the pad axes use 63.5, which is exactly 0.5 once divided by 127.
constexpr std::array<Channel, 24> standardChannels { {
    { 7 }, { 1 }, { 2 }, { 12 }, { 13 }, { 5 }, { 4 }, { 70 }, { 75 }, { 76 }, { 77 }, { 78 }, { 79 },
    { 11 }, { 91 }, { 92 }, { 93 }, { 95 }, { 10 }, { 8 },
    { 74, 63.5 }, { 71, 63.5 }, { 73, 63.5 }, { 72, 63.5 },
} };

// Returns the templates in the order main() writes them. The initialisers are positional, so
// reordering the fields of Template, Slot, Route or Channel means changing every entry below to
// match.
std::vector<Template> makeTemplates()
{
    std::vector<Template> templates;

    // The only slot is stored switched off, yet keeps its route to channel 2 at the default depth
    // of 0.5, so switching it on is enough to use it.
    templates.push_back ({ "Sylenth1.xml", "Sylenth1", "LennarDigital",
                           { { { 8 }, { 10 }, { 14 }, { 12 }, { 20 }, { 24 }, { 22 }, { 15 }, { 19 }, { 17 }, { 25 }, { 29 }, { 27 },
                               { 9 }, { 91 }, { 92 }, { 66 }, { 95 }, { 1 }, { 5 },
                               { 74, 63.5 }, { 71, 63.5 }, { 93, 63.5 }, { 94, 63.5 } } },
                           { "Mix A", "OSC A1 Volume", "OSC A1 Pan", "OSC A1 Detune", "OSC B1 Volume", "OSC B1 Pan", "OSC B1 Detune",
                             "OSC A2 Volume", "OSC A2 Pan", "OSC A2 Detune", "OSC B2 Volume", "OSC B2 Pan", "OSC B2 Detune",
                             "Mix B", "Reverb", "Delay", "Chorus", "Phaser", "Modwheel", "Portamento",
                             "Cutoff | Resonance", "Distortion Amount | DryWet" },
                           false, 0.0, false, { 1 },
                           { Slot { 1, false, lfo, {}, { { 2 } } } } });

    // Modulation is stored as bypassed although all three slots are on. Slot 1 has the default
    // depth for both axes of the left pad, while slot 2 gives each of its two routes a depth of
    // its own.
    templates.push_back ({ "Minitaur.xml", "Minitaur", "MOOG",
                           { { { 7, 127 }, { 70, 0 }, { 71, 127 }, { 12, 0 }, { 13, 0 }, { 72, 127 }, { 65, 0 }, { 17 }, { 23, 91 },
                               { 24, 71 }, { 25, 127 }, { 78 }, { 30, 53 }, { 5, 83 }, { 22, 88 }, { 13 }, { 12 }, { 3 },
                               { 15, 127 }, { 16, 127 }, { 19, 83.63 }, { 21, 77.27 }, { 28, 45.22 }, { 31, 2.30 } } },
                           { "Volume", "OSC 1 Saw/Square", "OSC 2 Saw/Square", "", "", "Release Off/On", "Glide Off/On",
                             "VCO 2 FREQ", "VCF Attack", "VCF Decay", "VCF Sustain", "", "Sustain",
                             "Glide Rate", "EG Amount", "VCO LFO AMT", "VCF LFO AMT", "LFO Rate", "VCO 1 LVL", "VCO 2 LVL",
                             "Cutoff | Resonance", "Attack | Release" },
                           true, 0.0, true, { 1, 2, 3 },
                           { Slot { 1, true, lfo, { { velqo::amount, 0.362 }, { velqo::shape, shapeOf (5) } }, { { 22 }, { 21 } } },
                             Slot { 2, true, lfo, {}, { { 19, 0.118 }, { 20, -0.277 } } },
                             Slot { 3, true, random, { { velqo::genBPMDivision, divisionOf (4) } }, { { 15 } } } } });

    // With no slot entries, the modulators stay as the default patch has them, apart from slot 1's
    // cleared autoOn.
    templates.push_back ({ "Blank.xml", "Blank", "Templates", standardChannels,
                           { "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "" },
                           false, 0.0, false, { 1 }, {} });

    // A copy of the shared table, so the two changes to the left pad don't reach the other
    // templates that use it. They are stored as 66.92 / 127 = 0.527 and 61.15 / 127 = 0.481.
    auto umbraxphonicChannels = standardChannels;
    umbraxphonicChannels[20].ccValue = 66.92;
    umbraxphonicChannels[21].ccValue = 61.15;

    // Slot 9 has a shape but no routes, which routesText() writes as an empty list. In slot 5's
    // curve two points share x = 0.748, which makes a vertical step from 0.428 up to 0.928.
    std::vector<Slot> umbraxphonicSlots {
        Slot { 1, true, lfo, {}, { { 2 }, { 21 } } },
        Slot { 2, true, lfo, { { velqo::genBPMType, bpmTypeOf (2) }, { velqo::genBPMDivision, divisionOf (3) } },
               { { 9 }, { 13 }, { 14 }, { 8 }, { 12 }, { 3 }, { 6 } } },
        Slot { 3, true, lfo, { { velqo::shape, shapeOf (6) } }, { { 16 } } },
        Slot { 4, true, random, { { velqo::genBPMDivision, divisionOf (3) }, { velqo::glide, 0.0 } }, { { 4 } } },
        Slot { 5, true, customLFO, {}, { { 5 } },
               { { 0.0f, 0.414f }, { 0.447f, 0.562f }, { 0.553f, 0.0f }, { 0.748f, 0.428f }, { 0.748f, 0.928f }, { 1.0f, 1.0f } } },
        Slot { 6, true, ampFollower, { { velqo::attack, 0.048 }, { velqo::release, 0.00133 } }, { { 2 } } },
        Slot { 7, true, lfo, { { velqo::genBPMDivision, divisionOf (3) }, { velqo::shape, shapeOf (4) } }, { { 24 } } },
        Slot { 8, true, lfo, { { velqo::shape, shapeOf (7) } }, { { 10 } } },
        Slot { 9, true, lfo, { { velqo::shape, shapeOf (1) } }, {} },
        Slot { 10, true, pitchFollower, {}, { { 17 }, { 19 }, { 5 } } },
        Slot { 11, true, lfo, { { velqo::genBPMDivision, divisionOf (5) } }, { { 17 }, { 21 }, { 1 }, { 11 } } },
        Slot { 12, true, lfo, { { velqo::genBPMDivision, divisionOf (0) }, { velqo::shape, shapeOf (6) } },
               { { 23 }, { 15 }, { 4 }, { 22, -0.594 } } },
    };

    // member (11, 24) makes slot 12, the last one filled above, the active modulator.
    templates.push_back ({ "Umbraxphonic.xml", "Umbraxphonic", "Templates", umbraxphonicChannels, standardLabels,
                           true, member (11, 24), false, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, umbraxphonicSlots });

    templates.push_back ({ "StandardMIDI.xml", "Standard MIDI", "Templates", standardChannels, standardLabels,
                           true, 0.0, false, { 1 },
                           { Slot { 1, true, lfo, {}, { { 2 } } } } });

    // Both slots act on the left pad: slot 1 on its y axis (channel 22) and slot 2 on its x axis
    // (channel 21).
    templates.push_back ({ "RefaceCS.xml", "Reface CS", "Yamaha",
                           { { { 7, 127 }, { 1 }, { 78, 0 }, { 77 }, { 76 }, { 5 }, { 4 }, { 83 }, { 75 }, { 76 }, { 77 }, { 78 },
                               { 17, 127 }, { 20, 0 }, { 73, 0 }, { 75 }, { 79 }, { 72, 0 }, { 81, 33 }, { 82, 109 },
                               { 74, 76.82 }, { 71, 79.57 }, { 18, 34.69 }, { 19, 26.78 } } },
                           { "Volume", "Modulation", "LFO Assign", "LFO Depth", "LFO Speed", "Glide", "Foot Pedal",
                             "EG FEG-AEG", "", "", "", "", "Effect Type",
                             "Portamento", "EG A", "EG D", "EG S", "EG R", "OSC Texture", "OSC Mod",
                             "Cutoff | Resonance", "Effect Depth | Rate" },
                           true, 0.0, false, { 1, 2 },
                           { Slot { 1, true, lfo, { { velqo::amount, 0.466 } }, { { 22 } } },
                             Slot { 2, true, lfo, { { velqo::amount, 0.34 }, { velqo::genBPMDivision, divisionOf (3) }, { velqo::shape, shapeOf (6) } },
                                    { { 21 } } } } });

    return templates;
}

// Overwrites the value of the parameter element with this id. The element must exist already, as
// the default patch is expected to supply it. ValueTree is a handle to shared data, so writing
// through the local element changes the patch itself.
void setParam (juce::ValueTree& parameters, const juce::String& id, double normalised)
{
    auto element = parameters.getChildWithProperty (velqo::id, id);
    jassert (element.isValid());
    element.setProperty (velqo::value, normalised, nullptr);
}

// Swaps the child of the same type for the replacement at the same index, which keeps the order of
// elements in the written document. A tree can have only one parent, so the replacement must not
// belong to another tree.
void replaceChild (juce::ValueTree& parent, const juce::ValueTree& replacement)
{
    const auto old = parent.getChildWithName (replacement.getType());
    jassert (old.isValid());
    // Read before the removal: afterwards indexOf() would return -1, and addChild() would append
    // the element at the end.
    const auto position = parent.indexOf (old);
    parent.removeChild (old, nullptr);
    parent.addChild (replacement, position, nullptr);
}

// The counterpart of setParam() for the modulation board and its modulators, whose elements are
// found by type name and not by an id property. Passing the tree by value still edits the
// original, as the copy refers to the same data.
void setRanged (juce::ValueTree modulator, const juce::Identifier& key, double normalised)
{
    auto element = modulator.getChildWithName (key);
    jassert (element.isValid());
    element.setProperty (velqo::value, normalised, nullptr);
}

/** The framework's default patch with this product's own elements. */
juce::ValueTree makeDefaultPatch (VELQOAudioProcessor& processor)
{
    processor.getStateManager().storeParameters (0);
    // The copy is deep, so the edits below don't reach the processor's own state.
    auto patch = utilities::getPatch (processor.getStateTree(), 0).createCopy();
    auto parameters = patch.getChildWithName (velqo::parameters);

    for (auto element : parameters)
    {
        // Skips the nested trees, such as the modulation board and the labels, which are handled
        // separately below.
        if (! element.hasProperty (velqo::id) || element.getType() != juce::Identifier ("PARAM"))
            continue;

        const auto id = element.getProperty (velqo::id).toString();
        auto* parameter = processor.getParameterManager().getParameter (id);
        // getDefaultValue() is already normalised to 0..1. An id that no parameter answers to is
        // stored as 0.
        element.setProperty (velqo::value, parameter != nullptr ? parameter->getDefaultValue() : 0.0f, nullptr);
    }

    // Marks the CC values as the only randomisable parameters; every other entry, CC numbers
    // included, is switched off.
    auto randomisable = parameters.getChildWithName (velqo::randomisable);
    for (auto entry : randomisable)
        entry.setProperty (velqo::on, entry.getProperty (velqo::id).toString().startsWith ("CCValue_") ? 1 : 0, nullptr);

    // Puts in a newly created board, so that no modulator setting of this processor instance ends
    // up in the presets.
    replaceChild (parameters, dsp::modulation::createModulationBoardState (numModulationSlots));

    // A scratch tree that the processor fills with its product elements, so their defaults stay
    // defined in one place. Both are copied because they still have this tree as their parent.
    juce::ValueTree fresh (velqo::parameters);
    VELQOAudioProcessor::addProductValues (fresh);
    replaceChild (parameters, fresh.getChildWithName (velqo::midiDevices).createCopy());
    replaceChild (parameters, fresh.getChildWithName (velqo::controllerLabels).createCopy());

    return patch;
}

// Writes the routes as a list of triples: parameter index, depth, 0. Route { 21 } becomes
// "[CCValue_1 + 20,0.5,0]" with the sum as a number, and no routes give "[]". As the index is
// stored and not an id, moving the CC value parameters makes written presets point elsewhere.
juce::String routesText (const std::vector<Route>& routes)
{
    juce::StringArray triples;

    for (const auto& route : routes)
        triples.add ("[" + juce::String (CCValue_1 + route.ccValueChannel - 1) + "," + juce::String (route.depth) + ",0]");

    return "[" + triples.joinIntoString (",") + "]";
}

// Starts from a copy of the default patch, so whatever a template leaves out keeps its default and
// nothing carries over from the preset made before.
juce::ValueTree makePreset (const juce::ValueTree& defaultPatch, const Template& preset)
{
    auto patch = defaultPatch.createCopy();
    patch.setProperty (velqo::name, "Umbrax", nullptr);
    patch.setProperty (velqo::version, "2023.3", nullptr);
    patch.setProperty (velqo::presetCategory, "user", nullptr);
    patch.setProperty (velqo::subCategory, preset.subCategory, nullptr);
    patch.setProperty (velqo::subCatOrder, -1, nullptr);
    patch.setProperty (velqo::displayName, preset.displayName, nullptr);

    auto parameters = patch.getChildWithName (velqo::parameters);

    // Relies on the CC number and CC value parameters each having consecutive indices, and on
    // numMidiChannels not exceeding the 24 entries of the template.
    for (int channel = 0; channel < numMidiChannels; ++channel)
    {
        const auto& settings = preset.channels[static_cast<size_t> (channel)];
        setParam (parameters, getParameterID (CCNumber_1 + channel), settings.ccNumber / 127.0);
        // The default 64 is stored as 0.5039 and a pad's 63.5 as exactly 0.5.
        setParam (parameters, getParameterID (CCValue_1 + channel), settings.ccValue / 127.0);
    }

    setParam (parameters, getParameterID (BypassModulation), preset.bypassModulation ? 1.0 : 0.0);

    auto board = parameters.getChildWithName (velqo::modulationBoard);
    setRanged (board, velqo::showModulation, preset.showModulation ? 1.0 : 0.0);
    setRanged (board, velqo::activeModulator, preset.activeModulator);

    // Modulator ids count from 0 and slot numbers from 1, so slot 12 is the modulator with id 11.
    const auto modulatorOf = [&board] (int number) {
        return board.getChildWithProperty (velqo::id, number - 1);
    };

    // Kept apart from the loop over slots, since a named slot needn't have an entry there.
    for (const auto number : preset.namedSlots)
        setRanged (modulatorOf (number), velqo::autoOn, 0.0);

    for (const auto& slot : preset.slots)
    {
        auto modulator = modulatorOf (slot.number);
        jassert (modulator.isValid());

        // Switch and kind are written even when the entry relies on Slot's own defaults, so the
        // result doesn't depend on what the new board holds.
        setRanged (modulator, velqo::on, slot.on ? 1.0 : 0.0);
        setRanged (modulator, velqo::kind, kindOf (slot.kind));

        for (const auto& [key, value] : slot.settings)
            setRanged (modulator, key, value);

        // The amount is kept in two places, the modulator's element and a parameter, and both must
        // agree. Reface CS's slot 2 stores 0.34 in its modulator and in Modulator_Amount_1 + 1.
        for (const auto& [key, value] : slot.settings)
            if (key == velqo::amount)
                setParam (parameters, getParameterID (Modulator_Amount_1 + slot.number - 1), value);

        // Here the identifier names a text property of the modulator, not the patch's child tree
        // of the same name.
        modulator.setProperty (velqo::parameters, routesText (slot.routes), nullptr);

        // Without points the modulator keeps the curve it was created with.
        if (! slot.customCurve.empty())
        {
            utilities::Curve curve;
            for (const auto& point : slot.customCurve)
                curve.push_back (point);

            modulator.getChildWithName (velqo::customLFOCurve).setProperty (velqo::curve, utilities::curveToVar (curve), nullptr);
        }
    }

    // Property names count from 0: controllerLabel_0 to _19 are the single controls, _20 and _21
    // the pads.
    auto labels = parameters.getChildWithName (velqo::controllerLabels);
    for (size_t label = 0; label < preset.labels.size(); ++label)
        labels.setProperty ("controllerLabel_" + juce::String (label), juce::String (preset.labels[label]), nullptr);

    return patch;
}
} // namespace

// Returns 0 when all presets are written, 1 at the first that can't be, and 2 for wrong arguments.
// After a failure the files already written stay in the folder.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <preset folder>\n", argv[0]);
        return 2;
    }

    // Declared before the processor because JUCE must be running for as long as the processor
    // exists.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; getChildFile() takes an
    // absolute one as it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    auto processor = std::make_unique<VELQOAudioProcessor> (utilities::makeSystemMidiOutputBackend(),
                                                             utilities::MidiOutputManager::TimerMode::manual);
    const auto defaultPatch = makeDefaultPatch (*processor);

    for (const auto& preset : makeTemplates())
    {
        const auto xml = makePreset (defaultPatch, preset).createXml();
        const auto file = folder.getChildFile (preset.fileName);

        if (xml == nullptr || ! xml->writeTo (file))
        {
            std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }

        std::printf ("%s: %lld bytes\n", file.getFullPathName().toRawUTF8(), static_cast<long long> (file.getSize()));
    }

    processor.reset();
    return 0;
}
