/*
 * Gives the framework and its products one shared set of value tree keys, so that the code writing
 * a property and the code reading it name the same thing. Each constant is spelled exactly like
 * its text. Being inline, each is a single object across the whole program, built during static
 * initialisation and only read afterwards. Comparing two of them compares pooled pointers, whereas
 * making a juce::Identifier from text searches the string pool under a lock, so code on the audio
 * thread should use these constants and not build its own.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The names that key every value tree of the framework and its products (the
    plug-in state, patches and presets, the settings file, ranged value nodes,
    the modulation board) and the component properties the editor sets on
    widgets. Identifiers are pooled strings, so each constant compares equal to
    any other juce::Identifier made from the same text.

    Several names are common words (`value`, `name`, `index`, `start`, `end`,
    `round`...). Inside namespace velqo itself (not its nested namespaces) a
    local or parameter with such a name shadows the constant, and an
    unqualified call such as `round (x)` anywhere in velqo finds the constant
    instead of the function: qualify those calls (`std::round`). */
namespace velqo
{
// The quoted text is what ends up in saved states, presets and settings. Renaming the C++ constant
// only touches source code, but changing the text makes existing documents look as if the property
// were missing, unless an upgrade step moves the old key.
inline const juce::Identifier activePatch { "activePatch" };
inline const juce::Identifier activeModulator { "activeModulator" };
inline const juce::Identifier algorithmLock { "algorithmLock" };
inline const juce::Identifier amount { "amount" };
inline const juce::Identifier ampFollower { "ampFollower" };
inline const juce::Identifier automaticUpdateCheck { "automaticUpdateCheck" };
inline const juce::Identifier attack { "attack" };
inline const juce::Identifier autoOn { "autoOn" };
// The one text here with an underscore. Matching is exact, so "bgColour" would be a different key.
inline const juce::Identifier bg_colour { "bg_colour" };
inline const juce::Identifier builtIn { "builtIn" };
inline const juce::Identifier bypassModulation { "bypassModulation" };
inline const juce::Identifier cameraDevice { "cameraDevice" };
inline const juce::Identifier cameraAlgorithm { "cameraAlgorithm" };
inline const juce::Identifier cameraEnabled { "cameraEnabled" };
inline const juce::Identifier category { "category" };
inline const juce::Identifier controllerLabel { "controllerLabel" };
// Differs from controllerLabel by one letter, as midiDevices, parameters and sampledOutputs do
// from their singulars. Both forms are valid keys, so a mix-up compiles and shows only at run
// time, as a void value or an invalid child tree.
inline const juce::Identifier controllerLabels { "controllerLabels" };
inline const juce::Identifier cosine { "cosine" };
inline const juce::Identifier curve { "curve" };
inline const juce::Identifier curveA { "curveA" };
inline const juce::Identifier curveB { "curveB" };
inline const juce::Identifier curveBoard { "curveBoard" };
inline const juce::Identifier curveC { "curveC" };
inline const juce::Identifier curveD { "curveD" };
// The lettered grid names run from A to C while the lettered curve names run from A to D, so the
// two sets cannot be paired letter by letter.
inline const juce::Identifier curveGridA { "curveGridA" };
inline const juce::Identifier curveGridB { "curveGridB" };
inline const juce::Identifier curveGridC { "curveGridC" };
inline const juce::Identifier curveGridDotted { "curveGridDotted" };
inline const juce::Identifier curveGridRegular { "curveGridRegular" };
inline const juce::Identifier curveGridTriplet { "curveGridTriplet" };
inline const juce::Identifier curveStepEnabled { "curveStepEnabled" };
inline const juce::Identifier customLFO { "customLFO" };
inline const juce::Identifier customLFOCurve { "customLFOCurve" };
inline const juce::Identifier defaultValue { "defaultValue" };
inline const juce::Identifier displayCurve { "displayCurve" };
inline const juce::Identifier displayName { "displayName" };
inline const juce::Identifier distribution { "distribution" };
inline const juce::Identifier drawArrow { "drawArrow" };
inline const juce::Identifier dummyAudioProcessor { "dummyAudioProcessor" };
// An unqualified end (container) inside velqo finds this object, and finding an object switches
// off argument-dependent lookup, so the call does not compile. Write std::end there. Range-based
// for loops do not look the name up this way and are unaffected.
inline const juce::Identifier end { "end" };
inline const juce::Identifier endless { "endless" };
inline const juce::Identifier fallbackBPM { "fallbackBPM" };
inline const juce::Identifier file { "file" };
inline const juce::Identifier fileName { "fileName" };
inline const juce::Identifier followerSource { "followerSource" };
inline const juce::Identifier genBPMDivision { "genBPMDivision" };
inline const juce::Identifier genBPMType { "genBPMType" };
inline const juce::Identifier genFrequency { "genFrequency" };
inline const juce::Identifier genUseBPM { "genUseBPM" };
inline const juce::Identifier glide { "glide" };
inline const juce::Identifier globalModulationAmount { "globalModulationAmount" };
inline const juce::Identifier globalSettings { "globalSettings" };
inline const juce::Identifier gridActive { "gridActive" };
inline const juce::Identifier gridSize { "gridSize" };
// The list is only roughly alphabetical, so search for a text before adding it. Declaring the same
// name twice is a compile error, but two names with the same text compile and silently share one
// key.
inline const juce::Identifier velqoPatch { "velqoPatch" };
inline const juce::Identifier velqoPluginData { "velqoPluginData" };
inline const juce::Identifier guiSize { "guiSize" };
inline const juce::Identifier hintsEnabled { "hintsEnabled" };
// The base processor's constructor takes its hold id as an optional juce::Identifier, the type of
// these constants, but its bypass and global amount ids as optional juce::String, for which a
// constant has to go through toString().
inline const juce::Identifier holdModulation { "holdModulation" };
inline const juce::Identifier holdModulator { "holdModulator" };
// A separate key from identifier: a value stored under one is not found under the other. In
// VELQOAudioProcessorBase::initParameterForLocking, id is the declared argument, not this
// constant.
inline const juce::Identifier id { "id" };
inline const juce::Identifier identifier { "identifier" };
inline const juce::Identifier index { "index" };
inline const juce::Identifier inputLevelLock { "inputLevelLock" };
inline const juce::Identifier inputRangeMax { "inputRangeMax" };
inline const juce::Identifier inputRangeMin { "inputRangeMin" };
inline const juce::Identifier internalParameters { "internalParameters" };
inline const juce::Identifier interval { "interval" };
inline const juce::Identifier kind { "kind" };
inline const juce::Identifier label { "label" };
inline const juce::Identifier language { "language" };
// The update check goes by getCurrentTimeMillis, a juce::int64. A time from that clock must not
// pass through int, whose largest value, 2147483647 ms, is less than 25 days after 1970.
inline const juce::Identifier lastUpdateCheck { "lastUpdateCheck" };
inline const juce::Identifier lastUpdateStatus { "lastUpdateStatus" };
inline const juce::Identifier learn { "learn" };
inline const juce::Identifier lfo { "lfo" };
inline const juce::Identifier lfoCurve { "lfoCurve" };
inline const juce::Identifier macro { "macro" };
inline const juce::Identifier macro2dx { "macro2dx" };
inline const juce::Identifier macro2dy { "macro2dy" };
inline const juce::Identifier macroValue { "macroValue" };
inline const juce::Identifier maxDelayTime { "maxDelayTime" };
inline const juce::Identifier midiDevice { "midiDevice" };
inline const juce::Identifier midiDevices { "midiDevices" };
inline const juce::Identifier mixLock { "mixLock" };
inline const juce::Identifier modulatable { "modulatable" };
inline const juce::Identifier modulationBoard { "modulationBoard" };
inline const juce::Identifier modulator { "modulator" };
inline const juce::Identifier modulatorBankSwitch { "modulatorBankSwitch" };
inline const juce::Identifier muteAudioOutput { "muteAudioOutput" };
// ProductIdentity has members called name and version. An access such as identity.name reaches the
// member, while a bare name outside that struct can mean this key.
inline const juce::Identifier name { "name" };
inline const juce::Identifier normal { "normal" };
// A missing property converts to false, just like a stored false. Where absence should mean true,
// pass a default to getProperty.
inline const juce::Identifier on { "on" };
// This key and openGLEnabledInProblemDAWs hold independent values, so writing one leaves the other
// as it was. VELQOAudioProcessorBase::getOpenGLEnabledValue gives the setting that applies in the
// current host.
inline const juce::Identifier openGLEnabledInCapableDAWs { "openGLEnabledInCapableDAWs" };
inline const juce::Identifier openGLEnabledInProblemDAWs { "openGLEnabledInProblemDAWs" };
inline const juce::Identifier outputLevelLock { "outputLevelLock" };
inline const juce::Identifier outputRangeMax { "outputRangeMax" };
inline const juce::Identifier outputRangeMin { "outputRangeMin" };
inline const juce::Identifier parameter { "parameter" };
inline const juce::Identifier parameters { "parameters" };
inline const juce::Identifier patches { "patches" };
inline const juce::Identifier phaseOffset { "phaseOffset" };
inline const juce::Identifier pitchOffsetStepping { "pitchOffsetStepping" };
inline const juce::Identifier pitchFollower { "pitchFollower" };
inline const juce::Identifier pitchStepping { "pitchStepping" };
inline const juce::Identifier pluginConfiguration { "pluginConfiguration" };
inline const juce::Identifier prefix { "prefix" };
inline const juce::Identifier preset { "preset" };
inline const juce::Identifier presetCategory { "presetCategory" };
inline const juce::Identifier productData { "productData" };
inline const juce::Identifier ramp { "ramp" };
inline const juce::Identifier random { "random" };
inline const juce::Identifier randomisable { "randomisable" };
inline const juce::Identifier randomiser { "randomiser" };
inline const juce::Identifier randomOscillator { "randomOscillator" };
inline const juce::Identifier randomWalk { "randomWalk" };
inline const juce::Identifier rate { "rate" };
inline const juce::Identifier release { "release" };
inline const juce::Identifier reticulatedSplines { "reticulatedSplines" };
inline const juce::Identifier round { "round" };
inline const juce::Identifier sampledOutput { "sampledOutput" };
inline const juce::Identifier sampledOutputs { "sampledOutputs" };
inline const juce::Identifier sampledOutputPreOutputRange { "sampledOutputPreOutputRange" };
inline const juce::Identifier sampledOutputsPreOutputRange { "sampledOutputsPreOutputRange" };
inline const juce::Identifier saw { "saw" };
inline const juce::Identifier selectable { "selectable" };
inline const juce::Identifier sendToHost { "sendToHost" };
inline const juce::Identifier shape { "shape" };
inline const juce::Identifier shouldRandomise { "shouldRandomise" };
inline const juce::Identifier showCurve { "showCurve" };
inline const juce::Identifier showModulation { "showModulation" };
// VELQOAudioProcessorBase has audio buffers called sideChainA and sideChainB. Inside its members,
// and those of derived classes, the bare names find the buffers, so write velqo::sideChainA for
// the key.
inline const juce::Identifier sideChainA { "sideChainA" };
inline const juce::Identifier sideChainB { "sideChainB" };
inline const juce::Identifier sideChainLevelLock { "sideChainLevelLock" };
inline const juce::Identifier sine { "sine" };
inline const juce::Identifier skew { "skew" };
inline const juce::Identifier skewAmount { "skewAmount" };
inline const juce::Identifier skewMacro { "skewMacro" };
inline const juce::Identifier skin { "skin" };
inline const juce::Identifier smoothMacro { "smoothMacro" };
inline const juce::Identifier spectralBrightness { "spectralBrightness" };
inline const juce::Identifier spectralCentroid { "spectralCentroid" };
inline const juce::Identifier spectralFlatness { "spectralFlatness" };
inline const juce::Identifier spectralFlux { "spectralFlux" };
inline const juce::Identifier spectralIrregularity { "spectralIrregularity" };
inline const juce::Identifier spectralKurtosis { "spectralKurtosis" };
inline const juce::Identifier spectralRolloff { "spectralRolloff" };
inline const juce::Identifier spectralSkewness { "spectralSkewness" };
inline const juce::Identifier spectralSpread { "spectralSpread" };
inline const juce::Identifier spike { "spike" };
inline const juce::Identifier square { "square" };
inline const juce::Identifier start { "start" };
inline const juce::Identifier stepMode { "stepMode" };
inline const juce::Identifier stepSize { "stepSize" };
inline const juce::Identifier subCategory { "subCategory" };
// Shortened, unlike subCategory. A hand-typed "subCategoryOrder" would compile and match nothing.
inline const juce::Identifier subCatOrder { "subCatOrder" };
// POSIX systems declare global functions called sync, index and random. Inside velqo these
// constants hide them, so the C functions need a leading ::.
inline const juce::Identifier sync { "sync" };
inline const juce::Identifier tooltipsEnabled { "tooltipsEnabled" };
inline const juce::Identifier triangle { "triangle" };
inline const juce::Identifier uniform { "uniform" };
inline const juce::Identifier unipolar { "unipolar" };
inline const juce::Identifier user { "user" };
// ScopedHostParameterEcho::depth has a local int of this name, which hides the key within that
// function.
inline const juce::Identifier value { "value" };
inline const juce::Identifier version { "version" };
inline const juce::Identifier zeroCrossing { "zeroCrossing" };
// A new key needs only its own line: nothing counts or registers these constants, and their order
// carries no meaning.
inline const juce::Identifier zeroLatencyMode { "zeroLatencyMode" };
} // namespace velqo
