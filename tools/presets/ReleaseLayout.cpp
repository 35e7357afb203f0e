/*
 * Takes a patch tree back through the layout changes in place, starting with the newest.
 * writeInLayout first handles the board and the internal parameters, then runs the helpers on each
 * modulator. A helper checks that the older form can hold what is stored before it drops or
 * converts it, and otherwise throws through refuse. Edits made before a throw stay in the tree, so
 * a caller that catches one holds a partly converted patch.
 */
#include "presets/ReleaseLayout.h"

#include "core/parameters/RangedValueNodes.h"
#include "core/state/Identifiers.h"
#include "core/state/PropertyReaders.h"
#include "dsp/modulation/ModulationEnums.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velqo::presets
{
namespace
{
    using utilities::StateVersion;

    constexpr int currentKinds = dsp::modulation::numModulatorKinds;
    constexpr int olderKinds = currentKinds - 1; // before "Macro 2D"

    [[noreturn]] void refuse (const juce::String& what)
    {
        throw std::runtime_error (what.toStdString());
    }

    // Narrowing to float lets the result be compared exactly with the float defaults, such as
    // 0.5f, that the callers pass.
    float readValue (const juce::ValueTree& element)
    {
        return static_cast<float> (utilities::readDouble (element, velqo::value, 0.0));
    }

    /** Removes a modulator's setting that an older layout did not have; it
        must hold the value the upgrade gives it back. */
    void removeDefaultSetting (juce::ValueTree& modulator, const juce::Identifier& key, float upgradedValue)
    {
        // A modulator without the setting already has the older form, so there is nothing to
        // check.
        const auto element = modulator.getChildWithName (key);
        if (! element.isValid())
            return;

        if (readValue (element) != upgradedValue)
            refuse (key.toString() + " is set, which the release's layout cannot hold");

        modulator.removeChild (element, nullptr);
    }

    /** Routes of three fields (target, depth, 0) become pairs. */
    void writeRoutesAsPairs (juce::ValueTree& modulator)
    {
        // A missing property counts as an empty list, which passes the loop and is written back as
        // such.
        auto routes = nlohmann::json::parse (modulator.getProperty (velqo::parameters, "[]").toString().toStdString());

        for (auto& route : routes)
        {
            // The size is tested before the third field is read, so a shorter route is refused
            // without reaching past its end. For example, [3, 0.5, 0] passes and becomes [3, 0.5].
            if (! route.is_array() || route.size() != 3 || route[2] != 0)
                refuse ("a route of another form than (target, depth, 0)");
            route.erase (2);
        }

        const auto text = routes.dump();
        modulator.setProperty (velqo::parameters, juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), nullptr);
    }

    /** The kind over twelve members, read back by the upgrade as it reads it. */
    void writeKindOverTwelve (juce::ValueTree& modulator)
    {
        auto kind = modulator.getChildWithName (velqo::kind);
        // The stored value is a fraction that depends on the number of kinds, so it is decoded
        // with the current count and encoded again with the older one. The index itself stays the
        // same.
        const auto index = dsp::modulation::enumIndexFromNormalised (readValue (kind), currentKinds);

        if (index >= olderKinds)
            refuse ("the Macro 2D kind, which the release did not have");

        const auto stored = dsp::modulation::normalisedFromEnumIndex (index, olderKinds);
        // The cast truncates instead of rounding: a product that came out just under 5 would read
        // back as kind 4, a different modulator. Such a value is refused here, before the tree is
        // changed.
        if (static_cast<int> (stored * static_cast<float> (olderKinds - 1)) != index)
            refuse ("a kind that would not read back over twelve members");

        // Value and end change together, because the new fraction is only right over the older
        // count.
        kind.setProperty (velqo::value, static_cast<double> (stored), nullptr);
        kind.setProperty (velqo::end, olderKinds, nullptr);
    }

    /** The lists of held values become the single held value of older
        layouts, just after `sync` where the upgrade had put it. */
    void writeSingleHeldValues (juce::ValueTree& modulator)
    {
        for (const auto& key : { velqo::sampledOutputs, velqo::sampledOutputsPreOutputRange })
        {
            // A property that is absent reads as the empty list and passes; a list with content
            // has no place in the single value.
            if (modulator.getProperty (key, "[]").toString() != "[]")
                refuse ("a held modulator value");
            modulator.removeProperty (key, nullptr);
        }

        const auto held = utilities::makeValueRange (-2.0f, 2.0f, 0.0f, -2.0f);
        // indexOf gives -1 for a child that is not there. With `sync` at 4, the two new children
        // go in at 5 and 6, in the order of the list below.
        auto position = modulator.indexOf (modulator.getChildWithName (velqo::sync));
        if (position < 0)
            refuse ("a modulator without `sync`");

        for (const auto& key : { velqo::sampledOutput, velqo::sampledOutputPreOutputRange })
            modulator.addChild (utilities::writeRangedValue (key, held), ++position, nullptr);
    }
} // namespace

void writeInLayout (juce::ValueTree& patch, StateVersion layout)
{
    if (layout < StateVersion::V3)
        refuse ("no preset is written in a layout older than V3");

    // ValueTree objects are handles to shared data, so edits made through these two show up in the
    // caller's patch.
    auto parameters = patch.getChildWithName (velqo::parameters);
    auto board = parameters.getChildWithName (velqo::modulationBoard);

    if (const auto bankSwitch = board.getChildWithName (velqo::modulatorBankSwitch); bankSwitch.isValid() && layout <= StateVersion::V6)
        board.removeChild (bankSwitch, nullptr);

    // V6 differs from the newer layouts only by the switch removed above, so it is finished here.
    if (layout > StateVersion::V5)
        return;

    if (const auto internal = parameters.getChildWithName (velqo::internalParameters); internal.isValid())
    {
        // An empty node carries nothing and can go; one with children or properties would lose
        // data.
        if (internal.getNumChildren() > 0 || internal.getNumProperties() > 0)
            refuse ("internal parameters, which the release's layout did not have");
        parameters.removeChild (internal, nullptr);
    }

    for (auto modulator : board)
    {
        if (! modulator.hasType (velqo::modulator))
            continue;

        writeRoutesAsPairs (modulator);
        writeKindOverTwelve (modulator);
        writeSingleHeldValues (modulator);
        removeDefaultSetting (modulator, velqo::macro2dx, 0.5f);
        removeDefaultSetting (modulator, velqo::macro2dy, 0.5f);

        // Older layouts were refused at the start, so this branch runs for V3 alone.
        if (layout <= StateVersion::V3)
        {
            removeDefaultSetting (modulator, velqo::skewAmount, 0.5f);
            removeDefaultSetting (modulator, velqo::skewMacro, 0.5f);
            removeDefaultSetting (modulator, velqo::smoothMacro, 0.0f);
        }
    }
}
} // namespace velqo::presets
