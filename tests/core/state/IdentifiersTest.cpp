/*
 * Pins down the shared identifier constants: the exact text of each one listed, that no two listed
 * share a text, and that their short names do not get in the way of ordinary code. One table pairs
 * the address of each constant with its expected text, and the first two tests walk it. The texts
 * matter beyond the code, since such identifiers name the nodes and properties of state trees,
 * where a changed spelling would no longer match stored data. A new constant needs a row in the
 * table and a higher count in the second test.
 */
#include "core/state/Identifiers.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct NamedIdentifier
{
    // A pointer rather than a copy, so that the count test can tell two constants apart by address
    // even if their texts were equal.
    const juce::Identifier* identifier;
    // Written out by hand instead of being derived from the constant, so that a typo in the
    // constant's text shows up as a mismatch.
    const char* text;
};

// Every constant with the text it must carry, in the header's order.
const NamedIdentifier allIdentifiers[] = {
    { &velqo::activePatch, "activePatch" },
    { &velqo::activeModulator, "activeModulator" },
    { &velqo::algorithmLock, "algorithmLock" },
    { &velqo::amount, "amount" },
    { &velqo::ampFollower, "ampFollower" },
    { &velqo::automaticUpdateCheck, "automaticUpdateCheck" },
    { &velqo::attack, "attack" },
    { &velqo::autoOn, "autoOn" },
    { &velqo::bg_colour, "bg_colour" },
    { &velqo::builtIn, "builtIn" },
    { &velqo::bypassModulation, "bypassModulation" },
    { &velqo::cameraDevice, "cameraDevice" },
    { &velqo::cameraAlgorithm, "cameraAlgorithm" },
    { &velqo::cameraEnabled, "cameraEnabled" },
    { &velqo::category, "category" },
    { &velqo::controllerLabel, "controllerLabel" },
    { &velqo::controllerLabels, "controllerLabels" },
    { &velqo::cosine, "cosine" },
    { &velqo::curve, "curve" },
    { &velqo::curveA, "curveA" },
    { &velqo::curveB, "curveB" },
    { &velqo::curveBoard, "curveBoard" },
    { &velqo::curveC, "curveC" },
    { &velqo::curveD, "curveD" },
    { &velqo::curveGridA, "curveGridA" },
    { &velqo::curveGridB, "curveGridB" },
    { &velqo::curveGridC, "curveGridC" },
    { &velqo::curveGridDotted, "curveGridDotted" },
    { &velqo::curveGridRegular, "curveGridRegular" },
    { &velqo::curveGridTriplet, "curveGridTriplet" },
    { &velqo::curveStepEnabled, "curveStepEnabled" },
    { &velqo::customLFO, "customLFO" },
    { &velqo::customLFOCurve, "customLFOCurve" },
    { &velqo::defaultValue, "defaultValue" },
    { &velqo::displayCurve, "displayCurve" },
    { &velqo::displayName, "displayName" },
    { &velqo::distribution, "distribution" },
    { &velqo::drawArrow, "drawArrow" },
    { &velqo::dummyAudioProcessor, "dummyAudioProcessor" },
    { &velqo::end, "end" },
    { &velqo::endless, "endless" },
    { &velqo::fallbackBPM, "fallbackBPM" },
    { &velqo::file, "file" },
    { &velqo::fileName, "fileName" },
    { &velqo::followerSource, "followerSource" },
    { &velqo::genBPMDivision, "genBPMDivision" },
    { &velqo::genBPMType, "genBPMType" },
    { &velqo::genFrequency, "genFrequency" },
    { &velqo::genUseBPM, "genUseBPM" },
    { &velqo::glide, "glide" },
    { &velqo::globalModulationAmount, "globalModulationAmount" },
    { &velqo::globalSettings, "globalSettings" },
    { &velqo::gridActive, "gridActive" },
    { &velqo::gridSize, "gridSize" },
    { &velqo::velqoPatch, "velqoPatch" },
    { &velqo::velqoPluginData, "velqoPluginData" },
    { &velqo::guiSize, "guiSize" },
    { &velqo::hintsEnabled, "hintsEnabled" },
    { &velqo::holdModulation, "holdModulation" },
    { &velqo::holdModulator, "holdModulator" },
    { &velqo::id, "id" },
    { &velqo::identifier, "identifier" },
    { &velqo::index, "index" },
    { &velqo::inputLevelLock, "inputLevelLock" },
    { &velqo::inputRangeMax, "inputRangeMax" },
    { &velqo::inputRangeMin, "inputRangeMin" },
    { &velqo::internalParameters, "internalParameters" },
    { &velqo::interval, "interval" },
    { &velqo::kind, "kind" },
    { &velqo::label, "label" },
    { &velqo::language, "language" },
    { &velqo::lastUpdateCheck, "lastUpdateCheck" },
    { &velqo::lastUpdateStatus, "lastUpdateStatus" },
    { &velqo::learn, "learn" },
    { &velqo::lfo, "lfo" },
    { &velqo::lfoCurve, "lfoCurve" },
    { &velqo::macro, "macro" },
    { &velqo::macro2dx, "macro2dx" },
    { &velqo::macro2dy, "macro2dy" },
    { &velqo::macroValue, "macroValue" },
    { &velqo::maxDelayTime, "maxDelayTime" },
    { &velqo::midiDevice, "midiDevice" },
    { &velqo::midiDevices, "midiDevices" },
    { &velqo::mixLock, "mixLock" },
    { &velqo::modulatable, "modulatable" },
    { &velqo::modulationBoard, "modulationBoard" },
    { &velqo::modulator, "modulator" },
    { &velqo::modulatorBankSwitch, "modulatorBankSwitch" },
    { &velqo::muteAudioOutput, "muteAudioOutput" },
    { &velqo::name, "name" },
    { &velqo::normal, "normal" },
    { &velqo::on, "on" },
    { &velqo::openGLEnabledInCapableDAWs, "openGLEnabledInCapableDAWs" },
    { &velqo::openGLEnabledInProblemDAWs, "openGLEnabledInProblemDAWs" },
    { &velqo::outputLevelLock, "outputLevelLock" },
    { &velqo::outputRangeMax, "outputRangeMax" },
    { &velqo::outputRangeMin, "outputRangeMin" },
    { &velqo::parameter, "parameter" },
    { &velqo::parameters, "parameters" },
    { &velqo::patches, "patches" },
    { &velqo::phaseOffset, "phaseOffset" },
    { &velqo::pitchOffsetStepping, "pitchOffsetStepping" },
    { &velqo::pitchFollower, "pitchFollower" },
    { &velqo::pitchStepping, "pitchStepping" },
    { &velqo::pluginConfiguration, "pluginConfiguration" },
    { &velqo::prefix, "prefix" },
    { &velqo::preset, "preset" },
    { &velqo::presetCategory, "presetCategory" },
    { &velqo::productData, "productData" },
    { &velqo::ramp, "ramp" },
    { &velqo::random, "random" },
    { &velqo::randomisable, "randomisable" },
    { &velqo::randomiser, "randomiser" },
    { &velqo::randomOscillator, "randomOscillator" },
    { &velqo::randomWalk, "randomWalk" },
    { &velqo::rate, "rate" },
    { &velqo::release, "release" },
    { &velqo::reticulatedSplines, "reticulatedSplines" },
    { &velqo::round, "round" },
    { &velqo::sampledOutput, "sampledOutput" },
    { &velqo::sampledOutputs, "sampledOutputs" },
    { &velqo::sampledOutputPreOutputRange, "sampledOutputPreOutputRange" },
    { &velqo::sampledOutputsPreOutputRange, "sampledOutputsPreOutputRange" },
    { &velqo::saw, "saw" },
    { &velqo::selectable, "selectable" },
    { &velqo::sendToHost, "sendToHost" },
    { &velqo::shape, "shape" },
    { &velqo::shouldRandomise, "shouldRandomise" },
    { &velqo::showCurve, "showCurve" },
    { &velqo::showModulation, "showModulation" },
    { &velqo::sideChainA, "sideChainA" },
    { &velqo::sideChainB, "sideChainB" },
    { &velqo::sideChainLevelLock, "sideChainLevelLock" },
    { &velqo::sine, "sine" },
    { &velqo::skew, "skew" },
    { &velqo::skewAmount, "skewAmount" },
    { &velqo::skewMacro, "skewMacro" },
    { &velqo::skin, "skin" },
    { &velqo::smoothMacro, "smoothMacro" },
    { &velqo::spectralBrightness, "spectralBrightness" },
    { &velqo::spectralCentroid, "spectralCentroid" },
    { &velqo::spectralFlatness, "spectralFlatness" },
    { &velqo::spectralFlux, "spectralFlux" },
    { &velqo::spectralIrregularity, "spectralIrregularity" },
    { &velqo::spectralKurtosis, "spectralKurtosis" },
    { &velqo::spectralRolloff, "spectralRolloff" },
    { &velqo::spectralSkewness, "spectralSkewness" },
    { &velqo::spectralSpread, "spectralSpread" },
    { &velqo::spike, "spike" },
    { &velqo::square, "square" },
    { &velqo::start, "start" },
    { &velqo::stepMode, "stepMode" },
    { &velqo::stepSize, "stepSize" },
    { &velqo::subCategory, "subCategory" },
    { &velqo::subCatOrder, "subCatOrder" },
    { &velqo::sync, "sync" },
    { &velqo::tooltipsEnabled, "tooltipsEnabled" },
    { &velqo::triangle, "triangle" },
    { &velqo::uniform, "uniform" },
    { &velqo::unipolar, "unipolar" },
    { &velqo::user, "user" },
    { &velqo::value, "value" },
    { &velqo::version, "version" },
    { &velqo::zeroCrossing, "zeroCrossing" },
    { &velqo::zeroLatencyMode, "zeroLatencyMode" },
};

// A fresh string per call, so the pool has to find the existing entry by its text.
juce::Identifier makeAtRunTime (const char* text)
{
    // Goes through the juce::String constructor, whereas the test below also builds identifiers
    // straight from the character pointer; both ways must end at the same pool entry.
    return juce::Identifier (juce::String::fromUTF8 (text));
}

//==============================================================================
TEST (Identifiers, EachCarriesItsNameAndEqualsOnesMadeElsewhere)
{
    // The checks are EXPECT, not ASSERT, so one wrong entry does not hide problems in the rows
    // after it.
    for (const auto& entry : allIdentifiers)
    {
        // Adds the row's text to each failure message; without it a failure inside the loop would
        // not say which constant is meant.
        SCOPED_TRACE (entry.text);
        // Compares the characters themselves. If the constant sine carried "sin", this is the
        // check that would show both spellings.
        EXPECT_EQ (entry.identifier->toString(), juce::String (entry.text));
        // Identifier equality compares the addresses of the pooled strings, not their characters,
        // so it holds only if both were given the same pool entry.
        EXPECT_TRUE (*entry.identifier == juce::Identifier (entry.text));
        EXPECT_TRUE (*entry.identifier == makeAtRunTime (entry.text));
        // Pooled: equal identifiers share one string.
        EXPECT_EQ (entry.identifier->getCharPointer().getAddress(), makeAtRunTime (entry.text).getCharPointer().getAddress());
    }
}

// Guards the table against slips made while editing. The number 165 stands in the test's name and
// in three checks, and all of them have to change together when a constant is added or removed.
TEST (Identifiers, SetHasOneHundredSixtyFiveDistinctNames)
{
    // Sets drop duplicates, so a size below the row count reveals a repeat. Two constants carrying
    // the same text would leave 164 entries here.
    std::set<juce::String> texts;
    // Keyed by address: a row pasted twice, or one that points at the wrong constant, shows up
    // here as a missing entry.
    std::set<const juce::Identifier*> constants;

    for (const auto& entry : allIdentifiers)
    {
        texts.insert (entry.identifier->toString());
        constants.insert (entry.identifier);
    }

    // std::size gives an unsigned count, hence the u suffix, which avoids a comparison between
    // signed and unsigned values.
    EXPECT_EQ (std::size (allIdentifiers), 165u);
    EXPECT_EQ (texts.size(), 165u);
    EXPECT_EQ (constants.size(), 165u);
}

// Identifiers match by exact text, so a different case or a merely similar name must yield a
// different identifier.
TEST (Identifiers, NamesAreCaseSensitive)
{
    // Only the capital P differs, which is enough for a separate pool entry.
    EXPECT_FALSE (velqo::activePatch == juce::Identifier ("activepatch"));
    // Two constants that share a prefix must not be taken for each other.
    EXPECT_FALSE (velqo::velqoPatch == velqo::velqoPluginData);
}
} // namespace

namespace velqo::test
{
namespace
{
    // Code in velqo's nested namespaces uses common words as locals and
    // parameters; with -Wshadow -Werror this only compiles if they stay clean.
    [[maybe_unused]] int commonWordsAsLocals (int value, const juce::String& name)
    {
        // Takes the name of a constant in the enclosing velqo namespace, as do the other locals
        // and parameters here; inside the function the local one is meant.
        int index = value;
        // The end is exclusive, so the loop adds 0 and 1, raising index from 1 to 2 when value is
        // 1.
        for (int start = 0, end = 2; start < end; ++start)
            index += start;
        // The length of "ab" makes this 2.
        const auto id = name.length();
        // Captures the parameter value by copy, while amount is the lambda's own parameter; both
        // are names of constants too.
        auto label = [value] (int amount) { return value + amount; };
        // Here value is added a second time: label (2) gives 1 + 2 = 3, and adding the id of 2
        // makes 5.
        return label (index) + id;
    }
} // namespace

// The compile is the main check; the calls below make sure that the helper is really used and that
// the constants can still be reached by name.
TEST (Identifiers, CommonWordsStayUsableAsLocalNames)
{
    // The result is 5 only if each name inside the helper refers to its local variable: 1 + (1 + 0
    // + 1) + 2.
    EXPECT_EQ (commonWordsAsLocals (1, "ab"), 5);
    // Qualified or unqualified, the constant is reachable from nested namespaces.
    EXPECT_EQ (value.toString(), "value");
    EXPECT_EQ (velqo::end.toString(), "end");
}
} // namespace velqo::test
