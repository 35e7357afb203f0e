#pragma once

#include "gui/resources/ResourceRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Fonts that JUCE must find by family name.

    JUCE asks the process-wide default look and feel for the typeface of
    every font made by family name (popup menus, text buttons, labels, its own
    defaults). On Linux a typeface made from memory is not known by its
    family, so the skin's embedded font would come back as a face without
    glyphs. The framework therefore installs a default look and feel of its
    own that returns each embedded typeface for its family (and for the
    default sans-serif name when that is the family), and leaves every other
    family to JUCE. It lives until JUCE shuts down. [message thread] */
namespace velqo::gui::detail
{
/** A typeface made from the font bytes, shared for the family from now on;
    a typeface registered earlier for the family is returned as it is. Null
    for bytes that hold no usable font, which registers nothing. */
juce::Typeface::Ptr registerEmbeddedTypeface (const juce::String& family, const ResourceData& bytes);

/** The typeface registered for the family (its skin name or the name the
    font file gives itself); null when there is none. [any thread] */
juce::Typeface::Ptr findEmbeddedTypeface (const juce::String& family);

/** Forgets every registered typeface (tests start from none). */
void clearEmbeddedTypefaces();

/** Installs the framework's default look and feel, when it is not installed
    already, and makes `family` its default sans-serif typeface name. */
void installDefaultLookAndFeel (const juce::String& family);

/** The framework's default look and feel, installing it when needed. */
juce::LookAndFeel& getDefaultLookAndFeel();

/** The font JUCE takes missing letters from, for a velqo::gui::Language:
    one that holds the language's script among the installed fonts (Noto's
    Arabic, Thai and CJK faces, DejaVu Sans for Greek and Cyrillic); empty
    when none of them is installed. */
juce::String chooseFallbackFontName (int language);
} // namespace velqo::gui::detail
