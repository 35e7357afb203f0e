#pragma once

#include "dsp/functions/ShapingFunctions.h"
#include "dsp/functions/UtilitiesNamespace.h"

#include <array>

namespace velqo::dsp::utilities::wavetables
{
/** The periodic wave shapes of the LFO, as functions of the phase x in 0..1,
    and one lookup table per shape (functions::tableSize points over 0..1,
    point i at x = i / (tableSize - 1), plus JUCE's guard point). The tables
    are built when the library is loaded and only read afterwards, so the
    audio thread never computes a trigonometric function for a shape.

    The shape indices are those of velqo::dsp::modulation::LFO::Shape. */

/** How many shapes there are. */
inline constexpr int numShapes = 8;

/** sin (2 pi x). [any thread] */
float sine (float x) noexcept;
/** cos (2 pi x). [any thread] */
float cosine (float x) noexcept;
/** 0, 1, 0, -1, 0 at the quarters of the cycle, linear in between. [any thread] */
float triangle (float x) noexcept;
/** 1 for x <= 0.5, else -1. [any thread] */
float square (float x) noexcept;
/** 1 - 2x: falls from 1 to -1. [any thread] */
float saw (float x) noexcept;
/** 2x - 1: rises from -1 to 1. [any thread] */
float ramp (float x) noexcept;
/** The triangle t raised to the fourth power, keeping its sign: narrow peaks. [any thread] */
float spike (float x) noexcept;
/** The sine s squared, keeping its sign: a fuller, rounder wave. [any thread] */
float round (float x) noexcept;

/** The exact value of shape `shapeIndex` at phase x; 0 for an index outside
    0 to numShapes - 1. [any thread] */
float evaluate (int shapeIndex, float x) noexcept;

/** The lookup tables, in shape order. */
extern const std::array<juce::dsp::LookupTableTransform<float>, numShapes> tables;

/** Shape `shapeIndex` at phase x (clamped to 0..1) from its table by linear
    interpolation; 0 for an index outside 0 to numShapes - 1. [audio thread] */
float lookup (int shapeIndex, float x) noexcept;
} // namespace velqo::dsp::utilities::wavetables
