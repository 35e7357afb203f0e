#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <string_view>

/** The resource table of a test program that links the framework without a
    product: a small fixed set of names whose bytes a test may replace. The
    defaults are two valid skin documents ("Default" and "Bright" public,
    over "CommonBase"), small pictures (broken_png magenta, error_png red, a
    four-frame strip), a Greek translation of two keys and empty texts for
    the other languages. [message thread] */
namespace velqo::test::fixtureResources
{
/** The names in table order. */
inline constexpr std::string_view names[] {
    "common_json", "bell_png", "broken_png", "empty_png", "error_png", "knob_png", "logo_png", "vector_svg",
    "arabic_txt", "chinese_txt", "farsi_txt", "german_txt", "greek_txt", "irish_txt", "japanese_txt",
    "korean_txt", "oesterreichisch_txt", "russian_txt", "thai_txt", "turkish_txt",
    "WorkSans_Medium_ttf", "skins_json"
};

/** Replaces the bytes of one resource. With `unterminated` the byte after the
    last is not a zero, as in a plug-in's constant data. */
void set (std::string_view name, std::string bytes, bool unterminated = false);

/** Every resource back to its default. */
void reset();

/** The default bytes of a resource. */
std::string getDefault (std::string_view name);

/** A PNG of that size in one colour. */
std::string makePng (int width, int height, juce::Colour colour);

/** A PNG of the picture. */
std::string toPng (const juce::Image& image);
} // namespace velqo::test::fixtureResources
