/*
 * Turns the rows of a preset table into preset documents in the layout of the release each row
 * names. For every row a current patch is built, a copy is rewritten in the older layout, and its
 * curve heights are replaced by curve values where that release stored those. Another copy is then
 * merged back through the product's state manager and compared with the patch. A preset joins the
 * result only if no difference is found; the first failure throws and ends the whole run.
 */
#include "presets/FactoryPresetGenerator.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/processor/VELQOAudioProcessorBase.h"
#include "core/state/Identifiers.h"
#include "core/state/StateTree.h"
#include "dsp/curves/CurveJson.h"
#include "presets/PresetBuilder.h"
#include "presets/PresetValues.h"
#include "presets/ReleaseLayout.h"

#include <cmath>
#include <stdexcept>

namespace velqo::presets
{
namespace
{
    /** The tempo older releases read tempo notes at, when they stored curve values. */
    constexpr double legacyTempo = 100.0;
    // Note indices from here on have no length to convert; guessCurveValue gives them the curve
    // value 1.
    constexpr int infiniteNoteIndex = 27;
    // These name the properties of the curve board and also, after the word "stored", the entries
    // of a table row.
    const std::array<juce::Identifier, 4> curveKeys { velqo::curveA, velqo::curveB, velqo::curveC, velqo::curveD };

    // The three note grid switches of a patch, kept together because the upgrade of a curve value
    // takes all of them.
    struct GridSwitches
    {
        bool regular = false, triplet = false, dotted = false;
    };

    /** The curve value that the product's upgrade turns into `stored`: the
        one nearest to `guess` among the floats around it. */
    float findCurveValue (float stored, float guess, const GridSwitches& grid, const ProductRules& rules)
    {
        // The comparison is exact on purpose, since the value has to load as the very same float.
        // Candidates outside 0 to 1 are refused before the upgrade is asked.
        const auto upgradesTo = [&] (float candidate) {
            return candidate >= 0.0f && candidate <= 1.0f && rules.upgradeCurveValue (candidate, grid.regular, grid.triplet, grid.dotted) == stored;
        };

        // Clamped so that the search starts inside the valid range.
        auto below = juce::jlimit (0.0f, 1.0f, guess);
        auto above = below;
        if (upgradesTo (below))
            return below;

        // Moves outwards one representable float at a time, at most 65536 steps each way. The
        // upper neighbour is tried first and wins a tie. The limits 2 and -1 only give the
        // direction and let the walk leave the valid range, where upgradesTo refuses every
        // candidate.
        for (int step = 0; step < 1 << 16; ++step)
        {
            above = std::nextafter (above, 2.0f);
            below = std::nextafter (below, -1.0f);
            if (upgradesTo (above))
                return above;
            if (upgradesTo (below))
                return below;
        }

        // The switches decide only which explanation the message carries.
        const auto gridOn = grid.regular || grid.triplet || grid.dotted;
        throw std::runtime_error ("no curve value of the release's layout stands for the stored height " + std::to_string (stored)
                                  + (gridOn ? ": with a note grid on, every height of the four curves is a note of its types"
                                            : ": with every note grid off, every height of the four curves is a time"));
    }

    // Gives the search its starting point. The result need not be exact, but it must lie within
    // the search's reach of a value that upgrades to the stored height.
    float guessCurveValue (float stored, const ProductRules& rules)
    {
        // Heights from 0 up are times; negative ones are negated note indices.
        if (stored >= 0.0f)
            return rules.timeToCurveValue (static_cast<double> (stored));

        const auto index = static_cast<int> (-stored);
        if (index >= infiniteNoteIndex)
            return 1.0f;

        // The index packs two numbers: a stored -7 gives index 7, hence 7 % 3 = 1 and 7 / 3 = 2.
        // The note's length is taken at the legacy tempo.
        const NoteValue note { index % 3, index / 3 };
        return rules.timeToCurveValue (note.getSeconds (legacyTempo));
    }

    /** The curve values a row gives for a curve as its release stored it
        ("stored curveA", or "stored curves" for all four), if any. */
    const TableEntry* findStoredCurve (const PresetRow& row, const juce::Identifier& key)
    {
        // The entry for a single curve takes precedence over the one for all four.
        if (const auto* entry = row.find ("stored " + key.toString()))
            return entry;
        return row.find ("stored curves");
    }

    /** Today's stored heights of the four curves as the curve values of the
        releases before them: the row's own where it gives them, each of which
        must load as the height it stands for. */
    void writeCurveValues (juce::ValueTree& patch, const PresetRow& row, const ProductRules& rules)
    {
        // A ValueTree refers to shared data, so changes made through this child and the board
        // below it reach the patch itself.
        auto parameters = patch.getChildWithName (velqo::parameters);
        const GridSwitches grid { utilities::isSwitchOn (parameters.getChildWithName (velqo::curveGridRegular)),
                                  utilities::isSwitchOn (parameters.getChildWithName (velqo::curveGridTriplet)),
                                  utilities::isSwitchOn (parameters.getChildWithName (velqo::curveGridDotted)) };
        auto board = parameters.getChildWithName (velqo::curveBoard);

        for (const auto& key : curveKeys)
        {
            const auto read = utilities::varToCurve (board.getProperty (key));
            if (read.failed())
                throw std::runtime_error ("an unreadable curve " + key.toString().toStdString());

            auto curve = read.getCurve();

            if (const auto* entry = findStoredCurve (row, key))
            {
                const auto given = readCurve (*entry, entry->value, false);
                // Points are paired by index, so the counts have to agree. Only the heights are
                // taken from the row; the positions stay those of the patch.
                if (given.size() != curve.size())
                    throw TableError (entry->line, entry->key + ": " + juce::String (static_cast<int> (given.size())) + " points for a curve of "
                                                       + juce::String (static_cast<int> (curve.size())));

                for (size_t i = 0; i < curve.size(); ++i)
                {
                    // Narrowed to float before the check, so that what is tested is what gets
                    // stored.
                    const auto value = static_cast<float> (given[i].y.value);
                    if (rules.upgradeCurveValue (value, grid.regular, grid.triplet, grid.dotted) != curve[i].y)
                        throw TableError (entry->line, entry->key + ": " + juce::String (value) + " does not load as the height of "
                                                           + key.toString() + "'s point " + juce::String (static_cast<int> (i)));
                    curve[i].y = value;
                }
            }
            else
            {
                // Without values in the row each height is searched for separately, and a height
                // that no curve value reaches ends in an exception.
                for (auto& point : curve)
                    point.y = findCurveValue (point.y, guessCurveValue (point.y, rules), grid, rules);
            }

            board.setProperty (key, utilities::curveToVar (curve), nullptr);
        }
    }

    // Reads a number from a numeric or boolean value, or from text made up of number characters.
    // Empty text gives no value, so it can't pass for 0.
    std::optional<double> asNumber (const juce::var& value)
    {
        if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
            return static_cast<double> (value);

        const auto text = value.toString().trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
            return std::nullopt;
        return text.getDoubleValue();
    }

    // Values may differ in type or digits after a round trip through text and still be the same
    // setting. When neither the values nor their texts match, both are compared as floats: 0.1 and
    // 0.10000000149011612 differ as doubles but are the same float.
    bool sameValue (const juce::var& a, const juce::var& b)
    {
        if (a == b || a.toString() == b.toString())
            return true;

        const auto x = asNumber (a);
        const auto y = asNumber (b);
        return x.has_value() && y.has_value() && static_cast<float> (*x) == static_cast<float> (*y);
    }

    // The id, where there is one, tells apart siblings of the same type in the reported path.
    juce::String describe (const juce::ValueTree& tree)
    {
        auto text = tree.getType().toString();
        if (tree.hasProperty (velqo::id))
            text << "[" << tree.getProperty (velqo::id).toString() << "]";
        return text;
    }

    // Walks both trees in parallel, depth first, and returns the first difference with its path,
    // or an empty string when there is none. Children are compared by position, so a changed order
    // counts as a difference.
    juce::String findDifference (const juce::ValueTree& expected, const juce::ValueTree& actual, const juce::String& path,
                                 const juce::StringArray& ignored)
    {
        const auto here = path + "/" + describe (expected);

        if (expected.getType() != actual.getType())
            return here + ": found " + describe (actual);

        for (int i = 0; i < expected.getNumProperties(); ++i)
        {
            const auto key = expected.getPropertyName (i);
            if (ignored.contains (key.toString()))
                continue;
            if (! actual.hasProperty (key))
                return here + ": no " + key.toString();
            if (! sameValue (expected.getProperty (key), actual.getProperty (key)))
                return here + ": " + key.toString() + " is " + actual.getProperty (key).toString() + ", not "
                       + expected.getProperty (key).toString();
        }

        // Shared properties have been compared by now, so only those missing from the expected
        // tree are left to find.
        for (int i = 0; i < actual.getNumProperties(); ++i)
            if (const auto key = actual.getPropertyName (i); ! expected.hasProperty (key) && ! ignored.contains (key.toString()))
                return here + ": an extra " + key.toString();

        if (expected.getNumChildren() != actual.getNumChildren())
            return here + ": " + juce::String (actual.getNumChildren()) + " children, not " + juce::String (expected.getNumChildren());

        // The children get an empty ignore list: ignored names apply to the root's own properties
        // only, and the same name deeper down is still compared.
        for (int i = 0; i < expected.getNumChildren(); ++i)
            if (const auto difference = findDifference (expected.getChild (i), actual.getChild (i), here, {}); difference.isNotEmpty())
                return difference;

        return {};
    }
} // namespace

juce::String describeDifference (const juce::ValueTree& expected, const juce::ValueTree& actual, const juce::StringArray& ignoredProperties)
{
    return findDifference (expected, actual, {}, ignoredProperties);
}

std::vector<GeneratedPreset> generateFactoryPresets (const PresetTable& table, const ProductRules& rules)
{
    // Checked before any processor is created; the error points at the table's first line.
    if (table.product != rules.productName)
        throw TableError (1, "the table is for " + table.product + ", not " + rules.productName);

    std::vector<GeneratedPreset> presets;

    for (const auto& row : table.presets)
    {
        // Each row gets a processor of its own, so no setting carries over from the preset before.
        const auto processor = rules.createProcessor();

        PresetBuilder builder (*processor, rules);
        builder.apply (row);

        GeneratedPreset preset;
        // The preset is added at the end of the loop body, so the size is this row's index,
        // starting at 0.
        preset.fileName = makeDocumentFileName (static_cast<int> (presets.size()), row.name);
        preset.current = builder.takePatch (row);
        // A real copy is needed: plain assignment would share the data, and rewriting the document
        // would change the patch it is later compared with.
        preset.document = preset.current.createCopy();

        // Puts the row's name and line in front of messages that don't know which row they
        // concern.
        const auto failure = [&row] (const juce::String& what) {
            return std::runtime_error (("\"" + row.name + "\" (line " + juce::String (row.line) + "): " + what).toStdString());
        };

        try
        {
            // The running release writes the current layout; older ones are in the tables.
            const auto layout = row.category.version == utilities::getProductVersion (processor->getStateTree())
                                    ? std::optional<utilities::StateVersion> (utilities::currentStateVersion)
                                    : utilities::findStateVersion (rules.productName, row.category.version);
            // Neither the running release nor the layout tables know this version.
            if (! layout.has_value())
                throw std::runtime_error ("release " + row.category.version.toStdString() + " has no known layout");

            writeInLayout (preset.document, *layout);

            // Rules may leave storesCurveValues unset, which counts as a release without curve
            // values.
            if (rules.storesCurveValues && rules.storesCurveValues (row.category.version))
                writeCurveValues (preset.document, row, rules);
            else
                for (const auto& key : curveKeys)
                    if (const auto* entry = findStoredCurve (row, key))
                        throw TableError (entry->line, entry->key + ": the release " + row.category.version + " stores no curve values");
        }
        catch (const TableError&)
        {
            // A TableError already carries its line, so it passes unchanged instead of being
            // wrapped by the handler below.
            throw;
        }
        catch (const std::exception& error)
        {
            throw failure (error.what());
        }

        // The document must load back as the row: through the product's own upgrade.
        auto loaded = preset.document.createCopy();
        // The merge works on the copy, and that same tree is compared afterwards, while the
        // document keeps the older layout for writing.
        if (! processor->getStateManager().mergeState (loaded))
            throw failure ("the product's upgrade refuses the document");

        // Only the version on the root may differ.
        if (const auto difference = describeDifference (preset.current, loaded, { velqo::version.toString() }); difference.isNotEmpty())
            throw failure ("the document loads differently: " + difference);

        if (const auto xml = preset.document.createXml())
            utilities::StateManager::writeStateXml (*xml, preset.text);

        presets.push_back (std::move (preset));
    }

    return presets;
}
} // namespace velqo::presets
