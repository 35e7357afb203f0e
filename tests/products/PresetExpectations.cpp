/*
 * Turns a row of a preset table into the parameter tree a plug-in should hold after loading that
 * preset, and lists where a loaded state differs from it. The expected tree starts as a copy of
 * the default parameters, and each table entry then overwrites the elements it names, with
 * modulators and curves translated into their stored text forms. The live plug-in is needed on
 * both sides: its parameters turn the row's plain values into normalised ones, and later their
 * displayed texts decide whether two values agree. Entries that cannot be placed are reported as
 * test failures with their table line, and the work goes on. Other functions read the saved state,
 * find the active patch in it and reset a product's global settings file.
 */
#include "products/PresetExpectations.h"

#include "presets/PresetValues.h"
#include "products/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velqo::test
{
namespace
{
    using presets::TableEntry;

    // Absolute, and used for normalised values and for the numbers inside curve and route texts
    // alike.
    constexpr double tolerance = 1.0e-6;
    const juce::StringArray curveKeys { "curveA", "curveB", "curveC", "curveD" };
    // Left out as row entries, as attributes and as child elements, so neither can cause a
    // difference. As children they still count when the numbers of children are compared.
    const juce::StringArray viewSettings { "showCurve", "showModulation" };
    // A mark set on an expected PARAM only, telling the comparison to rely on the displayed text.
    // It never appears in a loaded state.
    const juce::Identifier shownOnly { "shownOnly" };

    /** The curve value of a free rate: the inverse of the generators' rate
        curve 0.001 + 3.999 (40^v - 1) / 39 Hz. */
    double normalisedRate (double hertz)
    {
        // Clamping keeps the logarithm's argument between 1 and 40, so the result stays in 0 to 1.
        // For example, 2.0005 Hz gives a share of 0.5 and log (20.5) / log (40), about 0.819; 4 Hz
        // gives 1.
        const auto share = juce::jlimit (0.0, 1.0, (hertz - 0.001) / 3.999);
        return std::log (1.0 + 39.0 * share) / std::log (40.0);
    }

    // Accepts a null element, so callers can hand over the result of a lookup unchecked. Some pass
    // null on purpose, just to report that something is absent.
    void setValue (juce::XmlElement* element, double value, const TableEntry& entry, const juce::String& what)
    {
        if (element == nullptr)
        {
            ADD_FAILURE() << "line " << entry.line << ": the state has no " << what;
            return;
        }
        element->setAttribute ("value", value);
    }

    // Spreads count choices evenly over 0 to 1: index 3 of 7 gives 3 / 6 = 0.5. The count must be
    // at least 2, as 1 would divide by zero.
    double member (int index, int count) { return static_cast<double> (index) / static_cast<double> (count - 1); }

    /** A plain value of a ranged element, over its own start and end. */
    double plainToNormalised (const juce::XmlElement& element, double plain)
    {
        // Linear, without skew: from -24 to 24, a plain 12 gives 36 / 48 = 0.75. The two ends must
        // differ.
        const auto start = element.getDoubleAttribute ("start"), end = element.getDoubleAttribute ("end");
        return (plain - start) / (end - start);
    }

    bool isSwitch (const juce::XmlElement& element)
    {
        // The fallback of -1 keeps an element without a start attribute from passing as a switch.
        return element.getDoubleAttribute ("start", -1.0) == 0.0 && element.getDoubleAttribute ("end") == 1.0
               && element.getDoubleAttribute ("interval") == 1.0;
    }

    // Writes the points as one flat array x, y, x, y. The height's kind is folded into the number:
    // seconds are rounded to whole microseconds, a note becomes its negated index (index 5 gives
    // -5), and infinite becomes -27.
    juce::String curveText (const std::vector<presets::CurvePoint>& points)
    {
        juce::Array<juce::var> values;
        for (const auto& point : points)
        {
            double y = point.y.value;
            if (point.y.kind == presets::CurveHeight::Kind::seconds)
                y = std::round (point.y.value * 1.0e6) * 1.0e-6;
            else if (point.y.kind == presets::CurveHeight::Kind::note)
                y = -point.y.note.getIndex();
            else if (point.y.kind == presets::CurveHeight::Kind::infinite)
                y = -27.0;
            // The detour through float leaves the single-precision value in the text: 0.1 is
            // written as about 0.1000000015.
            values.add (static_cast<double> (static_cast<float> (point.x)));
            values.add (static_cast<double> (static_cast<float> (y)));
        }
        return juce::JSON::toString (juce::var (values), true);
    }

    // Keys with a format of their own are handled first; whatever remains must be the name of a
    // child element holding a switch or a plain number. A new key with special text therefore
    // needs its branch before that general one.
    void applyModulatorSetting (juce::XmlElement& modulator, const presets::ModulatorSpec::Setting& setting, const TableEntry& entry,
                                juce::XmlElement& parameters, int number)
    {
        const auto& [key, value] = setting;
        const auto child = [&] (const juce::String& name) { return modulator.getChildByName (name); };

        if (key == "rate")
        {
            // A rate is either a note or a frequency. Only the fields of the chosen form are
            // written, and the other form's fields keep their defaults.
            const auto rate = presets::readRate (entry, value);
            setValue (child ("genUseBPM"), rate.note.has_value() ? 1.0 : 0.0, entry, "genUseBPM");
            if (rate.note.has_value())
            {
                setValue (child ("genBPMType"), member (rate.note->type, 7), entry, "genBPMType");
                setValue (child ("genBPMDivision"), member (rate.note->division, 9), entry, "genBPMDivision");
            }
            else
            {
                setValue (child ("genFrequency"), normalisedRate (rate.hertz), entry, "genFrequency");
            }
        }
        else if (key == "free rate")
        {
            // Sets the frequency without touching genUseBPM, so a modulator running on a note
            // value can still have its stored free rate checked.
            setValue (child ("genFrequency"), normalisedRate (presets::readNumber (entry, value, "Hz")), entry, "genFrequency");
        }
        else if (key == "distribution")
        {
            // A name missing from the list becomes -1 and so -1/3, outside the normalised range.
            setValue (child (key), member (presets::findName (presets::randomDistributionNames, value).value_or (-1), 4), entry, key);
        }
        else if (key == "followerSource")
        {
            setValue (child (key), member (presets::findName (presets::followerSourceNames, value).value_or (-1), 4), entry, key);
        }
        else if (key == "curve" || key == "stepMode" || key == "gridActive" || key == "gridSize")
        {
            // These four keys live below the drawing, in different forms: the curve is a text
            // attribute, stepMode and gridActive are 0 or 1 attributes, and gridSize is a child
            // element with a normalised value. Sizes run from 2 to 16, so 9 gives 7 / 14 = 0.5.
            auto* drawing = child ("customLFOCurve");
            if (drawing == nullptr)
                return setValue (nullptr, 0.0, entry, "customLFOCurve");

            if (key == "curve")
                drawing->setAttribute ("curve", curveText (presets::readCurve (entry, value, false)));
            else if (key == "gridSize")
                setValue (drawing->getChildByName ("gridSize"), member (value.getIntValue() - 2, 15), entry, "gridSize");
            else
                drawing->setAttribute (key, presets::readSwitch (entry, value) ? 1 : 0);
        }
        else if (key == "inputRange" || key == "outputRange")
        {
            // One entry holds both bounds, separated by spaces, and fills the two children whose
            // names end in Min and Max. Each bound is normalised over its own child's range.
            juce::StringArray bounds;
            bounds.addTokens (value, " ", {});
            bounds.removeEmptyStrings();
            for (int i = 0; i < 2; ++i)
                if (auto* element = child (key + (i == 0 ? "Min" : "Max")))
                    element->setAttribute ("value", plainToNormalised (*element, bounds[i].getDoubleValue()));
        }
        else if (auto* element = child (key))
        {
            const auto normalised = isSwitch (*element) ? (presets::readSwitch (entry, value) ? 1.0 : 0.0)
                                                        : plainToNormalised (*element, presets::readNumber (entry, value, {}));
            element->setAttribute ("value", normalised);

            // These two values are also held by a host parameter beside the board, such as Macro_3
            // for modulator 3. Both places must get the same value, or the comparison would find
            // the default in one of them.
            if (key == "amount" || key == "macroValue")
                setValue (parameters.getChildByAttribute ("id", (key == "amount" ? "Modulator_Amount_" : "Macro_") + juce::String (number)),
                          normalised, entry, key);
        }
        else
        {
            ADD_FAILURE() << "line " << entry.line << ": a modulator has no " << key;
        }
    }

    void applyModulator (juce::XmlElement& parameters, int number, const TableEntry& entry)
    {
        // Modulators count from 1 in the table and from 0 in the board's ids, so modulator 1 is
        // the element with id 0.
        auto* board = parameters.getChildByName ("modulationBoard");
        auto* modulator = board != nullptr ? board->getChildByAttribute ("id", juce::String (number - 1)) : nullptr;
        if (modulator == nullptr)
            return setValue (nullptr, 0.0, entry, "modulator " + juce::String (number));

        const auto spec = presets::readModulator (entry);
        setValue (modulator->getChildByName ("kind"), member (spec.kind, 13), entry, "kind");
        setValue (modulator->getChildByName ("on"), spec.on ? 1.0 : 0.0, entry, "on");
        if (spec.shape.has_value())
            setValue (modulator->getChildByName ("shape"), member (*spec.shape, 8), entry, "shape");

        for (const auto& setting : spec.settings)
            applyModulatorSetting (*modulator, setting, entry, parameters, number);

        // Routes name parameters by enumerator: the order of the randomiser's list.
        juce::StringArray ids;
        if (const auto* selection = parameters.getChildByName ("randomisable"))
            for (const auto* parameter : selection->getChildIterator())
                ids.add (parameter->getStringAttribute ("id"));

        // Each route is stored as [parameter index, depth, 0]. A target that is third in the list
        // gets index 2; one that is not listed gets -1.
        juce::Array<juce::var> routes;
        for (const auto& route : spec.routes)
            routes.add (juce::Array<juce::var> { ids.indexOf (route.target), route.depth, 0 });
        // Written even without routes, as an empty array, so that routes in the default state do
        // not remain in the expected one.
        modulator->setAttribute ("parameters", juce::JSON::toString (juce::var (routes), true));
    }

    std::optional<double> asNumber (const juce::String& text)
    {
        // getDoubleValue reads text without a number as 0, so without this filter two different
        // words would count as equal numbers.
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
            return std::nullopt;
        return trimmed.getDoubleValue();
    }

    /** Two JSON texts holding arrays of numbers (nested), compared number by number. */
    bool sameNumbers (const juce::var& a, const juce::var& b)
    {
        // Nesting and lengths must agree before numbers are compared: an array never equals a
        // single number, nor a longer array.
        if (a.isArray() || b.isArray())
        {
            if (! a.isArray() || ! b.isArray() || a.size() != b.size())
                return false;
            for (int i = 0; i < a.size(); ++i)
                if (! sameNumbers (a[i], b[i]))
                    return false;
            return true;
        }
        return std::abs (static_cast<double> (a) - static_cast<double> (b)) <= tolerance;
    }

    // Walks both trees in step, pairing children by position, so their order matters. A differing
    // tag or number of children is noted and ends the descent there, while other differences are
    // collected and the walk continues.
    void compareElements (juce::AudioPluginInstance& plugin, const juce::XmlElement& expected, const juce::XmlElement& loaded,
                          const juce::String& path, juce::StringArray& differences)
    {
        const auto here = path + "/" + expected.getTagName() + (expected.hasAttribute ("id") ? "[" + expected.getStringAttribute ("id") + "]" : "");

        if (expected.getTagName() != loaded.getTagName())
            return differences.add (here + ": found " + loaded.getTagName());

        if (expected.hasTagName ("PARAM"))
        {
            // Displayed texts must always agree. The stored numbers must agree too, unless the
            // parameter is discrete or the row was more precise than the display. Without a hosted
            // parameter there is no text, so the numbers alone decide.
            const auto e = expected.getDoubleAttribute ("value"), l = loaded.getDoubleAttribute ("value");
            if (auto* hosted = findParameterById (plugin, expected.getStringAttribute ("id")))
            {
                const auto shownExpected = hosted->getText (static_cast<float> (e), 100);
                const auto shownLoaded = hosted->getText (static_cast<float> (l), 100);
                const auto exact = ! hosted->isDiscrete() && ! expected.hasAttribute (shownOnly.toString());
                if (shownExpected != shownLoaded || (exact && std::abs (e - l) > tolerance))
                    differences.add (here + ": " + shownLoaded + " (" + juce::String (l, 7) + "), not " + shownExpected + " (" + juce::String (e, 7) + ")");
            }
            else if (std::abs (e - l) > tolerance)
            {
                differences.add (here + ": " + juce::String (l) + ", not " + juce::String (e));
            }
            // Leaving here also keeps the shownOnly mark out of the attribute check below, which
            // would report it as absent from the loaded state.
            return;
        }

        for (int i = 0; i < expected.getNumAttributes(); ++i)
        {
            const auto name = expected.getAttributeName (i);
            if (viewSettings.contains (name))
                continue;

            // An absent attribute reads as "(none)", which is neither an array nor a number and so
            // shows up as a difference. Otherwise equal text, equal arrays or equal numbers
            // suffice: "0.50" matches "0.5".
            const auto e = expected.getAttributeValue (i), l = loaded.getStringAttribute (name, "(none)");
            const auto sameJson = e.startsWithChar ('[') && l.startsWithChar ('[') && sameNumbers (juce::JSON::parse (e), juce::JSON::parse (l));
            const auto numbers = std::pair { asNumber (e), asNumber (l) };
            const auto sameNumber = numbers.first.has_value() && numbers.second.has_value()
                                    && std::abs (*numbers.first - *numbers.second) <= tolerance;

            if (e != l && ! sameJson && ! sameNumber)
                differences.add (here + ": " + name + " is " + l + ", not " + e);
        }

        // The loop below takes the loaded child at each expected index without a null check, so it
        // relies on equal counts.
        if (expected.getNumChildElements() != loaded.getNumChildElements())
            return differences.add (here + ": " + juce::String (loaded.getNumChildElements()) + " children, not "
                                    + juce::String (expected.getNumChildElements()));

        for (int i = 0; i < expected.getNumChildElements(); ++i)
            if (! viewSettings.contains (expected.getChildElement (i)->getTagName()))
                compareElements (plugin, *expected.getChildElement (i), *loaded.getChildElement (i), here, differences);
    }
} // namespace

std::unique_ptr<juce::XmlElement> readPluginState (juce::AudioPluginInstance& plugin)
{
    // The chunk is local, so the caller gets its own copy of the tree, or null if the chunk has no
    // plug-in XML.
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const HostChunk chunk (saved);
    return chunk.getPluginXml() != nullptr ? std::make_unique<juce::XmlElement> (*chunk.getPluginXml()) : nullptr;
}

// The result points into pluginState, which must outlive it. It is null when an element on the way
// is absent or activePatch is out of range; without that attribute, patch 0 is taken.
const juce::XmlElement* getActiveParameters (const juce::XmlElement& pluginState)
{
    const auto* configuration = pluginState.getChildByName ("pluginConfiguration");
    const auto* patches = pluginState.getChildByName ("patches");
    if (configuration == nullptr || patches == nullptr)
        return nullptr;

    const auto* patch = patches->getChildElement (configuration->getIntAttribute ("activePatch"));
    return patch != nullptr ? patch->getChildByName ("parameters") : nullptr;
}

juce::AudioProcessorParameter* findParameterById (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    if (id == "Off")
        return plugin.getBypassParameter();

    // A VST3 host sees a numeric id, not the string: JUCE's hash of the string with the top bit
    // cleared, compared here as decimal text.
    const auto hashed = juce::String (static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu);
    for (auto* parameter : plugin.getParameters())
        if (const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && hosted->getParameterID() == hashed)
            return parameter;

    return nullptr;
}

std::unique_ptr<juce::XmlElement> makeExpectedParameters (juce::AudioPluginInstance& plugin, const presets::PresetRow& row,
                                                          const juce::XmlElement& defaultParameters, const PresetProduct& product)
{
    // A copy, so the caller's defaults stay as they were and can serve for further rows. What no
    // entry names keeps its default.
    auto expected = std::make_unique<juce::XmlElement> (defaultParameters);

    for (const auto& entry : row.entries)
    {
        // Skipping an entry means that the default value is expected for it, not that the value
        // goes unchecked, except for the view settings.
        const auto& key = entry.key;

        // The numbers an older release stored for a curve load as the curve the row draws.
        if (product.keptOnLoad.contains (key) || viewSettings.contains (key) || key.startsWith ("stored "))
            continue;

        if (key == "randomise")
        {
            // The list replaces the whole selection: parameters it does not name are switched off,
            // even if the default has them on.
            juce::StringArray ids;
            ids.addTokens (entry.value, ",", {});
            ids.trim();
            if (auto* selection = expected->getChildByName ("randomisable"))
                for (auto* parameter : selection->getChildIterator())
                    parameter->setAttribute ("on", ids.contains (parameter->getStringAttribute ("id")) ? 1 : 0);
        }
        else if (const auto number = presets::parseModulatorKey (key))
        {
            applyModulator (*expected, *number, entry);
        }
        else if (key == "curves" || curveKeys.contains (key))
        {
            // The key "curves" draws the same curve into all four attributes; a single key such as
            // curveB changes only its own.
            if (auto* board = expected->getChildByName ("curveBoard"))
                for (const auto& curve : curveKeys)
                    if (key == "curves" || key == curve)
                        board->setAttribute (curve, curveText (presets::readCurve (entry, entry.value, product.timeCurves)));
        }
        else if (key == "activeModulator")
        {
            // The board has four children besides its slots: with twelve children there are 8
            // slots, and modulator 3 becomes 2 / 7. The 8 used without a board only keeps the
            // division valid, as setValue then reports a failure.
            auto* board = expected->getChildByName ("modulationBoard");
            const auto slots = board != nullptr ? board->getNumChildElements() - 4 : 8;
            setValue (board != nullptr ? board->getChildByName ("activeModulator") : nullptr, member (entry.value.getIntValue() - 1, slots), entry, key);
        }
        else if (auto* parameter = expected->getChildByAttribute ("id", key); parameter != nullptr && parameter->hasTagName ("PARAM"))
        {
            auto* hosted = findParameterById (plugin, key);
            if (hosted == nullptr)
            {
                ADD_FAILURE() << "line " << entry.line << ": no hosted parameter " << key;
                continue;
            }

            // Choices are looked up first, so an "on" or "off" that belongs to a choice list is
            // placed by its index there, not read as a switch.
            double value = 0.0;
            if (const auto choices = product.choices.find (key); choices != product.choices.end())
            {
                value = member (choices->second.indexOf (entry.value), choices->second.size());
            }
            else if (entry.value == "on" || entry.value == "off")
            {
                value = entry.value == "on" ? 1.0 : 0.0;
            }
            else
            {
                // The plug-in itself converts the plain number, so its own range and skew apply.
                // If it shows one decimal, a row's 12.34 comes back as 12.3, and the parameter is
                // marked for comparison by text.
                const auto plain = presets::readNumber (entry, entry.value, hosted->getLabel().trim());
                value = hosted->getValueForText (juce::String (plain, 9));

                // A row more precise than the host shows is compared as shown.
                if (std::abs (hosted->getText (static_cast<float> (value), 100).getDoubleValue() - plain) > 1.0e-9)
                    parameter->setAttribute (shownOnly, 1);
            }

            parameter->setAttribute ("value", value);
        }
        else if (auto* setting = expected->getChildByName (key))
        {
            // Elements that are not PARAMs can only be switches here, stored as 0 or 1.
            setting->setAttribute ("value", presets::readSwitch (entry, entry.value) ? 1.0 : 0.0);
        }
        else
        {
            ADD_FAILURE() << "line " << entry.line << ": the state has nothing named " << key;
        }
    }

    return expected;
}

juce::StringArray compareParameters (juce::AudioPluginInstance& plugin, const juce::XmlElement& expected, const juce::XmlElement& loaded)
{
    // An empty list means that the states agree; otherwise each line starts with the path of the
    // element concerned.
    juce::StringArray differences;
    compareElements (plugin, expected, loaded, {}, differences);
    return differences;
}

void unlockParameters (const juce::String& productName)
{
    // Replaces the product's whole settings file with one in which all four locks are 0, so other
    // global settings stored there are lost.
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("VELQO_APP_DATA_BASE", {}))
                            .getChildFile ("Velqo")
                            .getChildFile (productName);
    // A failed assertion leaves only this function, so a test that must stop as well has to check
    // for fatal failures after the call.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("settings.global")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<globalSettings version=\"6\" inputLevelLock=\"0\" "
                                       "outputLevelLock=\"0\" algorithmLock=\"0\" sideChainLevelLock=\"0\"/>\n"));
}
} // namespace velqo::test
