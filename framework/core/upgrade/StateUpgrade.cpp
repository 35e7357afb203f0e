#include "core/upgrade/StateUpgrade.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/parameters/ValueTreeHelpers.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"
#include "dsp/curves/Curve.h"
#include "dsp/curves/CurveJson.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace velqo::utilities
{
namespace
{
    [[noreturn]] void throwBadEnumIndex()
    {
        throw std::runtime_error ("Bad enum index");
    }

    /** A number stored in a tree, as text after XML or as a number. A missing
        property counts as 0; anything that is not a finite number can't be
        upgraded. */
    double readStoredNumber (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        if (! tree.hasProperty (key))
            return 0.0;

        const auto number = readDouble (tree, key, std::numeric_limits<double>::quiet_NaN());

        if (! std::isfinite (number))
            throw std::runtime_error ("Not a number: " + key.toString().toStdString());

        return number;
    }

    /** Sets every property of the element on the tree's child of its type, or
        appends the element when there is none. */
    void mergeElement (juce::ValueTree& tree, const juce::ValueTree& element)
    {
        copyStateTree (element, tree, nullptr);
    }

    juce::ValueTree booleanElement (const juce::Identifier& type, bool on)
    {
        return createRangedValueNode (type, on);
    }

    juce::ValueTree continuousElement (const juce::Identifier& type, float defaultValue)
    {
        return createUnitRangedValueNode (type, defaultValue);
    }

    juce::ValueTree rangeElement (const juce::Identifier& type, float start, float end, float interval, float defaultValue)
    {
        return writeRangedValue (type, makeValueRange (start, end, interval, defaultValue));
    }

    /** Re-indexes a choice element for an enumeration that grew or was
        reordered: the stored index (in single precision, truncated) goes
        through the map and is stored over the new count. */
    template <size_t oldCount>
    void remapChoice (juce::ValueTree element, int newCount, const std::array<int, oldCount>& map)
    {
        if (! element.isValid())
            return;

        const auto stored = static_cast<float> (element.hasProperty (velqo::value)
                                                    ? readDouble (element, velqo::value, std::numeric_limits<double>::quiet_NaN())
                                                    : 0.0);
        const auto scaled = stored * static_cast<float> (oldCount - 1);

        // Truncation lands in 0 .. oldCount - 1 exactly for these; written so that NaN fails too.
        if (! (scaled > -1.0f && scaled < static_cast<float> (oldCount)))
            throwBadEnumIndex();

        const auto newIndex = map[static_cast<size_t> (scaled)];

        if (newIndex < 0 || newIndex >= newCount)
            throwBadEnumIndex();

        const auto normalised = juce::jlimit (0.0f, 1.0f, static_cast<float> (newIndex) / static_cast<float> (newCount - 1));
        element.setProperty (velqo::value, static_cast<double> (normalised), nullptr);
        element.setProperty (velqo::end, newCount, nullptr);
    }

    /** The `modulator` children of the patch's modulation board; none when the
        patch has no `parameters` or no board. */
    std::vector<juce::ValueTree> getModulators (const juce::ValueTree& patch)
    {
        std::vector<juce::ValueTree> modulators;

        for (const auto& child : patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard))
            if (child.getType() == velqo::modulator)
                modulators.push_back (child);

        return modulators;
    }

    juce::ValueTree getModulationBoard (const juce::ValueTree& patch)
    {
        return patch.getChildWithName (velqo::parameters).getChildWithName (velqo::modulationBoard);
    }

    /** A ranged element's value in its own units: normalised value clamped to
        0..1 over start .. end (elements carry no skew). */
    float readValueInRange (const juce::ValueTree& element)
    {
        const auto normalised = juce::jlimit (0.0f, 1.0f, static_cast<float> (readStoredNumber (element, velqo::value)));
        const auto start = static_cast<float> (readStoredNumber (element, velqo::start));
        const auto end = static_cast<float> (readStoredNumber (element, velqo::end));
        return start + (end - start) * normalised;
    }

    /** Writing JSON back recurses once per level: a list nested without end
        could exhaust the stack. Routes nest two deep. */
    void checkJsonNesting (const std::string& text)
    {
        constexpr int maxDepth = 64;
        auto depth = 0;
        auto inString = false;

        for (size_t i = 0; i < text.size(); ++i)
        {
            const auto c = text[i];

            if (inString)
            {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    throw std::runtime_error ("Routing list nests too deeply");
            }
            else if (c == ']' || c == '}')
                --depth;
        }
    }

    juce::String toJsonText (const nlohmann::json& json)
    {
        const auto text = json.dump();
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    /** The single held value of older layouts becomes a list of held values,
        empty while nothing was held (the value sat at its floor of -2). */
    void convertSampledOutput (juce::ValueTree& modulator, const juce::Identifier& oldKey, const juce::Identifier& newKey)
    {
        const auto old = modulator.getChildWithName (oldKey);

        if (! old.isValid())
        {
            if (! modulator.hasProperty (newKey))
                modulator.setProperty (newKey, "[]", nullptr);
            return;
        }

        const auto held = readValueInRange (old);
        modulator.removeChild (old, nullptr);
        modulator.setProperty (newKey,
                               held < -1.0f ? juce::String ("[]") : toJsonText (nlohmann::json::array ({ static_cast<double> (held) })),
                               nullptr);
    }

    //==============================================================================
    void upgradeV1toV2 (juce::ValueTree& patch)
    {
        for (auto& modulator : getModulators (patch))
            mergeElement (modulator, booleanElement (velqo::learn, true));
    }

    void upgradeV2toV3 (juce::ValueTree& patch)
    {
        // Custom LFO (1) and Camera (4) joined the kinds.
        static constexpr std::array<int, 10> kindMap { 0, 2, 3, 5, 6, 7, 8, 9, 10, 11 };
        // The tempo types took the order of the tempo-type table.
        static constexpr std::array<int, 3> bpmTypeMap { 1, 2, 0 };

        for (auto& modulator : getModulators (patch))
        {
            remapChoice (modulator.getChildWithName (velqo::kind), 12, kindMap);
            remapChoice (modulator.getChildWithName (velqo::genBPMType), 7, bpmTypeMap);

            // The skew's direction was turned round.
            if (auto skewElement = modulator.getChildWithName (velqo::skew); skewElement.isValid())
            {
                const auto inverted = 1.0f - static_cast<float> (readStoredNumber (skewElement, velqo::value));
                skewElement.setProperty (velqo::value, static_cast<double> (inverted), nullptr);
            }

            mergeElement (modulator, booleanElement (velqo::sync, true));
            mergeElement (modulator, rangeElement (velqo::sampledOutput, -2.0f, 2.0f, 0.0f, -2.0f));
            mergeElement (modulator, rangeElement (velqo::sampledOutputPreOutputRange, -2.0f, 2.0f, 0.0f, -2.0f));
            mergeElement (modulator, booleanElement (velqo::holdModulator, false));
            mergeElement (modulator, rangeElement (velqo::cameraDevice, 0.0f, 100.0f, 1.0f, 0.0f));
            mergeElement (modulator, createRangedValueNode1To2 (velqo::cameraAlgorithm));

            const Curve flatLine { { 0.0f, 0.5f }, { 1.0f, 0.5f } };
            juce::ValueTree customLFOCurve (velqo::customLFOCurve);
            customLFOCurve.setProperty (velqo::curve, curveToVar (flatLine), nullptr);
            customLFOCurve.setProperty (velqo::stepMode, false, nullptr);
            customLFOCurve.appendChild (createRangedValueNode1To15 (velqo::gridSize), nullptr);
            customLFOCurve.setProperty (velqo::gridActive, false, nullptr);
            mergeElement (modulator, customLFOCurve);
        }

        if (auto board = getModulationBoard (patch); board.isValid())
            mergeElement (board, booleanElement (velqo::holdModulation, false));
    }

    void upgradeV3toV4 (juce::ValueTree& patch)
    {
        for (auto& modulator : getModulators (patch))
        {
            mergeElement (modulator, continuousElement (velqo::skewAmount, 0.5f));
            mergeElement (modulator, continuousElement (velqo::skewMacro, 0.5f));
            mergeElement (modulator, continuousElement (velqo::smoothMacro, 0.0f));
        }
    }

    void upgradeV5toV6 (juce::ValueTree& patch)
    {
        if (! patch.hasProperty (velqo::subCatOrder))
            patch.setProperty (velqo::subCatOrder, -1, nullptr);

        if (auto patchParameters = patch.getChildWithName (velqo::parameters); patchParameters.isValid())
        {
            // Just before `randomisable`, or last when there is none (index -1 appends).
            const auto position = patchParameters.indexOf (patchParameters.getChildWithName (velqo::randomisable));
            patchParameters.addChild (juce::ValueTree (velqo::internalParameters), position, nullptr);
        }

        static constexpr std::array<int, 12> kindMap { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };

        for (auto& modulator : getModulators (patch))
        {
            // Every route gained a field, 0 for the routes of older patches.
            const auto routesText = modulator.getProperty (velqo::parameters).toString().toStdString();
            checkJsonNesting (routesText);
            auto routes = nlohmann::json::parse (routesText);

            if (routes.is_array())
                for (auto& route : routes)
                    if (route.is_array())
                        route.push_back (0);

            modulator.setProperty (velqo::parameters, toJsonText (routes), nullptr);

            convertSampledOutput (modulator, velqo::sampledOutput, velqo::sampledOutputs);
            convertSampledOutput (modulator, velqo::sampledOutputPreOutputRange, velqo::sampledOutputsPreOutputRange);

            // "Macro 2D" is the new last kind.
            remapChoice (modulator.getChildWithName (velqo::kind), 13, kindMap);

            // The XY macro's coordinates are signed, centred at 0, as the
            // macro reads them.
            mergeElement (modulator, rangeElement (velqo::macro2dx, -1.0f, 1.0f, 0.0f, 0.0f));
            mergeElement (modulator, rangeElement (velqo::macro2dy, -1.0f, 1.0f, 0.0f, 0.0f));
        }
    }

    void upgradeV6toV7 (juce::ValueTree& patch)
    {
        if (auto board = getModulationBoard (patch); board.isValid())
            mergeElement (board, booleanElement (velqo::modulatorBankSwitch, false));
    }

    //==============================================================================
    /** The layout a settings or configuration tree says it has; a tree
        without a `version` is of V5, the last layout that had none. */
    StateVersion readLayout (juce::ValueTree& tree)
    {
        if (! tree.hasProperty (velqo::version))
            tree.setProperty (velqo::version, static_cast<int> (StateVersion::V5), nullptr);

        return enumFromIndex<StateVersion> (readInt (tree, velqo::version, -1));
    }

    /** Makes the target's properties those of the source: missing ones are
        removed, the others set (unchanged values notify no one). */
    void takePropertiesFrom (const juce::ValueTree& source, juce::ValueTree& target)
    {
        for (int i = target.getNumProperties(); --i >= 0;)
            if (const auto key = target.getPropertyName (i); ! source.hasProperty (key))
                target.removeProperty (key, nullptr);

        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto key = source.getPropertyName (i);
            target.setProperty (key, source.getProperty (key), nullptr);
        }
    }

    bool isIntegerForm (const juce::var& stored)
    {
        if (stored.isInt() || stored.isInt64())
            return true;

        if (! stored.isString())
            return false;

        auto text = stored.toString().trim();
        if (text.startsWithChar ('-') || text.startsWithChar ('+'))
            text = text.substring (1);

        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    /** Runs the upgrade on a copy and takes its result only once every step
        succeeded, so that a tree that can't be upgraded stays as it was. */
    template <typename Steps>
    bool upgradeProperties (juce::ValueTree& tree, Steps&& steps)
    {
        if (! tree.isValid())
            return false;

        auto upgraded = tree.createCopy();
        steps (upgraded, readLayout (upgraded));
        takePropertiesFrom (upgraded, tree);
        return true;
    }
} // namespace

//==============================================================================
bool upgradeState (juce::ValueTree& patch, juce::String productName, const juce::String& release)
{
    try
    {
        if (! patch.isValid())
            return false;

        productName = productName.upToLastOccurrenceOf ("Beta", false, false);
        productName = productName.upToLastOccurrenceOf ("Dev", false, false);

        const auto layout = findStateVersion (productName, release);
        if (! layout.has_value())
            return false;

        // Nothing changed in a patch from V4 to V5.
        if (*layout <= StateVersion::V1)
            upgradeV1toV2 (patch);
        if (*layout <= StateVersion::V2)
            upgradeV2toV3 (patch);
        if (*layout <= StateVersion::V3)
            upgradeV3toV4 (patch);
        if (*layout <= StateVersion::V5)
            upgradeV5toV6 (patch);
        if (*layout <= StateVersion::V6)
            upgradeV6toV7 (patch);

        return true;
    }
    catch (...)
    {
        // Whatever a damaged patch made a step throw, the host must not see it.
        return false;
    }
}

bool upgradeGlobalSettings (juce::ValueTree& settings)
{
    return upgradeProperties (settings, [] (juce::ValueTree& upgraded, StateVersion layout) {
        if (layout == StateVersion::V5)
        {
            convertGuiSize (upgraded);
            upgraded.setProperty (velqo::version, static_cast<int> (StateVersion::V6), nullptr);
        }

        if (layout == StateVersion::V5 || layout == StateVersion::V6)
            upgraded.setProperty (velqo::version, static_cast<int> (StateVersion::V7), nullptr);
    });
}

bool upgradePluginConfiguration (juce::ValueTree& configuration)
{
    return upgradeProperties (configuration, [] (juce::ValueTree& upgraded, StateVersion layout) {
        if (layout == StateVersion::V5)
        {
            convertGuiSize (upgraded);
            upgraded.setProperty (velqo::version, static_cast<int> (StateVersion::V6), nullptr);
        }

        if (layout == StateVersion::V5 || layout == StateVersion::V6)
        {
            // The side chains are the host's buses now, not settings.
            upgraded.removeProperty (velqo::sideChainA, nullptr);
            upgraded.removeProperty (velqo::sideChainB, nullptr);
            upgraded.setProperty (velqo::version, static_cast<int> (StateVersion::V7), nullptr);
        }
    });
}

void convertGuiSize (juce::ValueTree& tree)
{
    static constexpr std::array<float, 5> scaleFactors { 1.0f, 2.0f, 0.5f, 1.5f, 0.7f };

    // No size chosen, or already a scale factor: the live choice stays.
    if (! tree.hasProperty (velqo::guiSize) || ! isIntegerForm (tree.getProperty (velqo::guiSize)))
        return;

    // Integers too long for 64 bits are far outside the choices, on their side of 0.
    const auto negative = tree.getProperty (velqo::guiSize).toString().trim().startsWithChar ('-');
    const auto choice = readInt64 (tree, velqo::guiSize, negative ? std::numeric_limits<juce::int64>::lowest()
                                                                  : std::numeric_limits<juce::int64>::max());

    if (choice >= static_cast<juce::int64> (scaleFactors.size()))
        throwBadEnumIndex();

    const auto factor = choice < 0 ? -1.0f : scaleFactors[static_cast<size_t> (choice)];
    tree.setProperty (velqo::guiSize, static_cast<double> (factor), nullptr);
}
} // namespace velqo::utilities
