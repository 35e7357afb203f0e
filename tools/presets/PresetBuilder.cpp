/*
 * Turns one table row into live processor state and then into a patch tree. Each entry of the row
 * is dispatched by its key to a parameter, switch, curve, modulator or randomisation setter, which
 * checks the text and writes straight into the state the processor is using. The patch is taken
 * afterwards from that same state, so apply has to run before takePatch, on a processor still at
 * its defaults, because whatever a row doesn't mention keeps the value it already had. Input that
 * fails a check ends in a TableError carrying the entry's line and key.
 */
#include "presets/PresetBuilder.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "dsp/curves/CurveJson.h"
#include "dsp/modulation/ModulationEnums.h"
#include "dsp/modulation/generators/Generator.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace velqo::presets
{
namespace
{
    const juce::Identifier paramType { "PARAM" };
    // Treated apart twice: a row can't switch this parameter on, and a modulator can't route to
    // it.
    const juce::String bypassId { "Off" };
    const std::array<juce::Identifier, 4> curveKeys { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD };

    // Never returns, so callers can use what they just checked without an else branch.
    [[noreturn]] void fail (const TableEntry& entry, const juce::String& message)
    {
        throw TableError (entry.line, entry.key + ": " + message);
    }

    // A missing property reads as 0, so an element without an end or interval fails the test. Only
    // a 0 to 1 range in whole steps counts as a switch.
    bool isSwitchElement (const juce::ValueTree& element)
    {
        return element.hasProperty (velqo::value) && static_cast<double> (element.getProperty (velqo::start)) == 0.0
               && static_cast<double> (element.getProperty (velqo::end)) == 1.0
               && static_cast<double> (element.getProperty (velqo::interval)) == 1.0;
    }

    // The tree is passed by value but is a handle on a shared node, so the write reaches the live
    // state. No undo manager is given, so the change isn't undoable.
    void setNormalised (juce::ValueTree element, double normalised)
    {
        element.setProperty (velqo::value, normalised, nullptr);
    }

    void setEnumMember (juce::ValueTree element, int member, int numMembers)
    {
        setNormalised (element, static_cast<double> (dsp::modulation::normalisedFromEnumIndex (member, numMembers)));
    }

    /** A plain value of a ranged element, from its own start and end. */
    void setPlain (const TableEntry& entry, juce::ValueTree element, double plain)
    {
        // The fraction is linear between the element's ends and also works for a reversed range:
        // from 1 down to 0, a plain 0.25 gives (0.25 - 1) / (0 - 1) = 0.75.
        const auto start = static_cast<double> (element.getProperty (velqo::start));
        const auto end = static_cast<double> (element.getProperty (velqo::end));

        // Both ends are allowed. Equal ends are refused because the division below would be by
        // zero, which also catches an element that has neither property.
        if (plain < std::min (start, end) || plain > std::max (start, end) || end == start)
            fail (entry, element.getType().toString() + " lies from " + juce::String (start) + " to " + juce::String (end));

        // Rounded through float, so the stored double is exactly a value a float can hold.
        setNormalised (element, static_cast<double> (static_cast<float> ((plain - start) / (end - start))));
    }

    utilities::Curve makeCurve (const std::vector<juce::Point<float>>& points)
    {
        utilities::Curve curve;
        for (const auto& point : points)
            curve.push_back (point);
        return curve;
    }

    juce::String toText (const nlohmann::json& json)
    {
        const auto text = json.dump();
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }
} // namespace

PresetBuilder::PresetBuilder (VELQOAudioProcessorBase& processorToBuild, const ProductRules& productRules)
    : processor (processorToBuild), rules (productRules)
{
}

// Entries run in table order and a later one overwrites an earlier one, so "curves" followed by
// "curveB" draws all four and then replaces one. If an entry throws, those before it have already
// been applied.
void PresetBuilder::apply (const PresetRow& row)
{
    for (const auto& entry : row.entries)
        applyEntry (entry);

    // What the state's listeners do with the new values (the modulation
    // slots, the products' own attachments) happens before the patch is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

juce::ValueTree PresetBuilder::takePatch (const PresetRow& row)
{
    // The returned copy is dropped; the call is made for its side effect of bringing the tree up
    // to date with the parameters, which must happen before the patch is stored below.
    processor.getAudioParameterValueTree().copyState();

    auto& stateManager = processor.getStateManager();
    const auto active = stateManager.getActivePatchIndex();
    // Stores the live values into the active patch slot; getPatch below reads that slot, so this
    // must come first.
    stateManager.storeParameters (active);

    // The labels below go on a detached copy and leave the processor's own patch as it was.
    auto patch = utilities::getPatch (processor.getStateTree(), active).createCopy();
    // The name property holds the product's name; the preset's own name goes into displayName.
    // Likewise the table's category becomes the sub-category, under a fixed "user" category.
    patch.setProperty (velqo::name, rules.productName, nullptr);
    patch.setProperty (velqo::version, row.category.version, nullptr);
    patch.setProperty (velqo::presetCategory, "user", nullptr);
    patch.setProperty (velqo::subCategory, row.category.name, nullptr);
    patch.setProperty (velqo::subCatOrder, row.category.order, nullptr);
    patch.setProperty (velqo::displayName, row.name, nullptr);
    return patch;
}

//==============================================================================
juce::ValueTree PresetBuilder::getLiveChild (const juce::Identifier& type) const
{
    // Gives a handle on the live node, not a copy, so callers edit the running state. An unknown
    // type gives an invalid tree, which applyEntry relies on when it tries a key as a setting.
    return processor.getAudioParameterValueTree().getState().getChildWithName (type);
}

// The first matching test wins: the special keys, then modulators, curves and board settings, and
// only then parameters and plain switches.
void PresetBuilder::applyEntry (const TableEntry& entry)
{
    // State identifiers hold no spaces, so "a b" is looked up as "a_b". Parameter ids are looked
    // up with the key as written.
    const juce::Identifier key (entry.key.replaceCharacter (' ', '_'));

    if (entry.key == "randomise")
        return setRandomisable (entry);

    // The curves as an older release stored them: the generator writes them.
    if (entry.key.startsWith ("stored "))
    {
        // Only the curve's name is checked here, "stored curveB" giving "curveB"; the live state
        // stays untouched.
        const juce::Identifier curve (entry.key.fromFirstOccurrenceOf ("stored ", false, false));
        if (curve != juce::Identifier ("curves") && std::find (curveKeys.begin(), curveKeys.end(), curve) == curveKeys.end())
            fail (entry, "\"stored\" is followed by curves or curveA .. curveD");
        return;
    }

    // The number comes unchecked from the key; getModulator tests it against the slots.
    if (const auto number = parseModulatorKey (entry.key))
        return setModulator (entry, *number);

    if (entry.key == "curves" || std::find (curveKeys.begin(), curveKeys.end(), key) != curveKeys.end())
        return setCurve (entry);

    if (key == velqo::showCurve)
    {
        // Kept as a plain whole number on the board itself, unlike the two modulation board
        // settings below, which are child elements with a normalised value.
        getLiveChild (velqo::curveBoard).setProperty (velqo::showCurve, static_cast<int> (readNumber (entry, entry.value, {})), nullptr);
        return;
    }

    auto board = getLiveChild (velqo::modulationBoard);

    if (key == velqo::showModulation)
        return setNormalised (board.getChildWithName (velqo::showModulation), readSwitch (entry, entry.value) ? 1.0 : 0.0);

    if (key == velqo::activeModulator)
    {
        const auto slots = processor.getParameterManager().getNumSlots();
        const auto number = static_cast<int> (readNumber (entry, entry.value, {}));
        if (number < 1 || number > slots)
            fail (entry, "a modulator from 1 to " + juce::String (slots));
        // Slots count from 1 in the table and are spread over 0 to 1 in the state: with 4 slots,
        // modulator 3 is stored as 2 / 3.
        return setNormalised (board.getChildWithName (velqo::activeModulator), static_cast<double> (number - 1) / (slots - 1));
    }

    if (processor.getAudioParameterValueTree().getParameter (entry.key) != nullptr)
        return setParameter (entry);

    // Only switch-like children qualify, so naming a whole board falls through to the error below.
    if (const auto setting = getLiveChild (key); setting.isValid() && isSwitchElement (setting))
        return setSetting (entry, setting);

    // A key nothing has claimed stops the run, so a misspelt name can't be silently skipped.
    fail (entry, "no parameter or setting of " + rules.productName + " has this name");
}

void PresetBuilder::setParameter (const TableEntry& entry)
{
    // Dereferenced without a test because applyEntry calls this only after finding the parameter.
    auto& parameter = *processor.getAudioParameterValueTree().getParameter (entry.key);
    const auto& range = parameter.getValueRangeRef();
    float plain = 0.0f;

    if (const auto& choices = range.getChoices(); ! choices.isEmpty())
    {
        const auto index = choices.indexOf (entry.value);
        if (index < 0)
            fail (entry, "one of \"" + choices.joinIntoString ("\", \"") + "\"");
        // Choices are matched by exact text and counted from the start of the range: with a start
        // of 1, the third choice has index 2 and plain value 3.
        plain = range.getRange().start + static_cast<float> (index);
    }
    else if (range.isBoolean())
    {
        const auto on = readSwitch (entry, entry.value);
        const auto isSolo = entry.key.startsWith ("CurveBoard_Solo_");
        // Off is accepted for these switches; only on is refused.
        if (on && (entry.key == bypassId || isSolo || rules.neverOn.contains (entry.key)))
            fail (entry, "no factory preset stores this switched on");
        plain = on ? 1.0f : 0.0f;
    }
    else
    {
        // The range's label is handed over as the unit for reading the number. Both limits below
        // are themselves allowed.
        const auto number = readNumber (entry, entry.value, range.getLabel().trim());
        const auto& limits = range.getRange();
        if (number < limits.start || number > limits.end)
            fail (entry, "lies from " + juce::String (limits.start) + " to " + juce::String (limits.end));
        plain = static_cast<float> (number);
    }

    // All three branches leave a plain value, which the parameter's own range maps to the 0 to 1
    // the host call expects, skew included if the range has one.
    parameter.setValueNotifyingHost (range.convertTo0To1 (plain));
}

void PresetBuilder::setSetting (const TableEntry& entry, juce::ValueTree setting)
{
    setNormalised (setting, readSwitch (entry, entry.value) ? 1.0 : 0.0);
}

// The list replaces the whole selection: parameters it doesn't name are switched off, and an empty
// list switches off all of them.
void PresetBuilder::setRandomisable (const TableEntry& entry)
{
    auto selection = getLiveChild (velqo::randomisable);
    juce::StringArray ids;
    ids.addTokens (entry.value, ",", {});
    ids.trim();

    // Every id is checked before any flag is written, so an unknown one leaves the selection
    // unchanged.
    for (const auto& id : ids)
        if (! selection.getChildWithProperty (velqo::id, id).isValid())
            fail (entry, "no parameter \"" + id + "\"");

    for (auto parameter : selection)
        parameter.setProperty (velqo::on, ids.contains (parameter.getProperty (velqo::id).toString()), nullptr);
}

//==============================================================================
float PresetBuilder::storedHeight (const TableEntry& entry, const CurveHeight& height) const
{
    using Kind = CurveHeight::Kind;

    // One comparison catches both mismatches: a fraction where the curves hold times, and a time,
    // note or infinite height where they hold fractions.
    if ((height.kind == Kind::fraction) == rules.timeCurves)
        fail (entry, rules.timeCurves ? "heights are times or notes" : "heights are fractions from 0 to 1");

    switch (height.kind)
    {
        case Kind::fraction:
            return static_cast<float> (height.value);

        case Kind::seconds:
            if (height.value > static_cast<double> (rules.maxCurveTime))
                fail (entry, "times reach " + juce::String (rules.maxCurveTime) + " s at most");
            return rules.storeSeconds (height.value);

        // At 120 BPM a whole note lasts 2 s and a half note 1 s, so a top of 1 s would refuse the
        // first and accept the second.
        case Kind::note:
            // At the fallback tempo a longer note would be read as a shorter one.
            if (height.note.getSeconds (120.0) > static_cast<double> (rules.maxCurveTime))
                fail (entry, "a note longer than the curve's top at 120 BPM");
            // The note's index is stored, not its length; the seconds at 120 BPM serve only the
            // check above.
            return rules.storeNote (height.note.getIndex());

        case Kind::infinite:
            if (! rules.hasInfiniteTime)
                fail (entry, "this product has no infinite time");
            // An infinite height has no length to convert, so this fixed value is stored in its
            // place.
            return -27.0f;
    }

    return 0.0f;
}

// All points are read and their heights converted before the board is touched, so a bad point
// leaves the old curves in place.
void PresetBuilder::setCurve (const TableEntry& entry)
{
    std::vector<juce::Point<float>> points;

    for (const auto& point : readCurve (entry, entry.value, rules.timeCurves))
        points.push_back ({ static_cast<float> (point.x), storedHeight (entry, point.y) });

    const auto text = utilities::curveToVar (makeCurve (points));
    auto board = getLiveChild (velqo::curveBoard);

    // "curves" draws all four at once.
    for (const auto& key : curveKeys)
        if (entry.key == "curves" || entry.key == key.toString())
            board.setProperty (key, text, nullptr);
}

//==============================================================================
juce::ValueTree PresetBuilder::getModulator (const TableEntry& entry, int number) const
{
    const auto slots = processor.getParameterManager().getNumSlots();
    if (number < 1 || number > slots)
        fail (entry, "modulators are numbered 1 to " + juce::String (slots));

    // The table counts modulators from 1 but their id property counts from 0, so modulator 1 is
    // the child with id 0.
    return getLiveChild (velqo::modulationBoard).getChildWithProperty (velqo::id, number - 1);
}

void PresetBuilder::setModulator (const TableEntry& entry, int number)
{
    auto modulator = getModulator (entry, number);
    const auto spec = readModulator (entry);

    setEnumMember (modulator.getChildWithName (velqo::kind), spec.kind, dsp::modulation::numModulatorKinds);
    setNormalised (modulator.getChildWithName (velqo::on), spec.on ? 1.0 : 0.0);

    // A modulator without a shape in its entry keeps the one it had.
    if (spec.shape.has_value())
        setEnumMember (modulator.getChildWithName (velqo::shape), *spec.shape, dsp::modulation::numLFOShapes);

    for (const auto& setting : spec.settings)
        setModulatorSetting (entry, modulator, number, setting);

    const auto& ids = processor.getParameterIds();
    auto routes = nlohmann::json::array();

    for (const auto& route : spec.routes)
    {
        // Routes are stored by position in the processor's parameter id list, so what a stored
        // route means depends on that list's order.
        const auto target = ids.indexOf (route.target);
        if (target < 0 || route.target == bypassId)
            fail (entry, "no parameter \"" + route.target + "\" to route to");
        // A target at position 12 with depth 0.5 becomes [12, 0.5, 0].
        routes.push_back (nlohmann::json::array ({ target, route.depth, 0 }));
    }

    // Written even without routes, as "[]", so an entry always replaces the modulator's earlier
    // routing.
    modulator.setProperty (velqo::parameters, toText (routes), nullptr);
}

void PresetBuilder::setModulatorSetting (const TableEntry& entry, juce::ValueTree modulator, int number,
                                         const ModulatorSpec::Setting& setting)
{
    const auto& [key, value] = setting;
    // Refuses a key whose element the modulator lacks, so no setter below writes to an invalid
    // tree.
    const auto child = [&] (const juce::Identifier& type) {
        auto element = modulator.getChildWithName (type);
        if (! element.isValid())
            fail (entry, "a modulator has no " + type.toString());
        return element;
    };

    // The form of the rate decides the mode: a note switches tempo sync on and sets type and
    // division, a frequency switches it off. The half not given keeps its value.
    if (key == "rate")
    {
        const auto rate = readRate (entry, value);
        setNormalised (child (velqo::genUseBPM), rate.note.has_value() ? 1.0 : 0.0);

        if (rate.note.has_value())
        {
            // The table's types (dotted, regular, triplet) are the first three tempo types.
            setEnumMember (child (velqo::genBPMType), rate.note->type, utilities::numBPMTypes);
            setEnumMember (child (velqo::genBPMDivision), rate.note->division, utilities::numBPMDivisions);
        }
        else
        {
            // Uses the generator's own rate mapping instead of the linear one in setPlain, so the
            // element agrees with what the generator reads back.
            setNormalised (child (velqo::genFrequency),
                           static_cast<double> (dsp::modulation::Generator::normalisedFromRate (static_cast<float> (rate.hertz))));
        }
        return;
    }

    // Sets the frequency without touching the sync switch, so a modulator synced to a note can
    // also carry a chosen free rate.
    if (key == "free rate")
    {
        const auto hertz = readNumber (entry, value, "Hz");
        setNormalised (child (velqo::genFrequency), static_cast<double> (dsp::modulation::Generator::normalisedFromRate (static_cast<float> (hertz))));
        return;
    }

    if (key == "distribution" || key == "followerSource")
    {
        const auto member = key == "distribution" ? findName (randomDistributionNames, value) : findName (followerSourceNames, value);
        if (! member.has_value())
            fail (entry, "no " + key + " \"" + value + "\"");
        // The key doubles as the element's name, and the member count must belong to the same enum
        // as the name list searched above.
        setEnumMember (child (juce::Identifier (key)), *member,
                       key == "distribution" ? dsp::modulation::numRandomDistributions : dsp::modulation::numFollowerSources);
        return;
    }

    if (key == "curve" || key == "stepMode" || key == "gridActive" || key == "gridSize")
    {
        // These four keys belong to the custom LFO drawing, one level below the modulator.
        auto drawing = child (velqo::customLFOCurve);

        if (key == "curve")
        {
            std::vector<juce::Point<float>> points;
            // Heights are taken as plain fractions whatever the product's main curves hold, so
            // storedHeight isn't involved.
            for (const auto& point : readCurve (entry, value, false))
                points.push_back ({ static_cast<float> (point.x), static_cast<float> (point.y.value) });
            drawing.setProperty (velqo::curve, utilities::curveToVar (makeCurve (points)), nullptr);
        }
        else if (key == "gridSize")
        {
            const auto divisions = static_cast<int> (readNumber (entry, value, {}));
            if (divisions < 2 || divisions > 1 + dsp::modulation::numCustomLFOGridSizes)
                fail (entry, "a grid of 2 to 16 divisions");
            // Grid sizes start at 2 divisions, so 2 is member 0 and 4 is member 2.
            setEnumMember (drawing.getChildWithName (velqo::gridSize), divisions - 2, dsp::modulation::numCustomLFOGridSizes);
        }
        else
        {
            // A plain boolean property on the drawing, not a child element with a normalised
            // value.
            drawing.setProperty (juce::Identifier (key), readSwitch (entry, value), nullptr);
        }
        return;
    }

    if (key == "inputRange" || key == "outputRange")
    {
        juce::StringArray bounds;
        bounds.addTokens (value, " ", {});
        bounds.removeEmptyStrings();
        if (bounds.size() != 2)
            fail (entry, key + " is \"<min> <max>\"");
        // One key fills two elements: inputRange "0.2 0.8" sets inputRangeMin to 0.2 and
        // inputRangeMax to 0.8, each checked against its own element's range.
        setPlain (entry, child (juce::Identifier (key + "Min")), readNumber (entry, bounds[0], {}));
        setPlain (entry, child (juce::Identifier (key + "Max")), readNumber (entry, bounds[1], {}));
        return;
    }

    // The remaining keys name their element directly; its own range decides whether the text is
    // read as a switch or a number.
    auto element = child (juce::Identifier (key));

    if (isSwitchElement (element))
    {
        setNormalised (element, readSwitch (entry, value) ? 1.0 : 0.0);
        return;
    }

    setPlain (entry, element, readNumber (entry, value, {}));

    // The slot's amount and its macro's value are each one value with a host parameter.
    const auto hostId = key == "amount" ? "Modulator_Amount_" : key == "macroValue" ? "Macro_" : "";
    // For modulator 3, "amount" also sets Modulator_Amount_3 and "macroValue" sets Macro_3, to the
    // normalised value just written, so that parameter and element agree when the patch is taken.
    // If no parameter has the resulting id, nothing more is set.
    if (auto* parameter = processor.getAudioParameterValueTree().getParameter (juce::String (hostId) + juce::String (number)))
        parameter->setValueNotifyingHost (static_cast<float> (static_cast<double> (element.getProperty (velqo::value))));
}
} // namespace velqo::presets
