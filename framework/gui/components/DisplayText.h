#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace velqo::gui::components
{
/** The display text of a hint key given as a view (stripHelpPrefix over its
    UTF-8 text): translated, without its leading "#"s. [message thread] */
juce::String getDisplayText (std::string_view key);
} // namespace velqo::gui::components
