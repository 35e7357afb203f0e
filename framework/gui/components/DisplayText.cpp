/*
 * Copies a hint key, which need not be null-terminated, and hands it to stripHelpPrefix.
 */
#include "gui/components/DisplayText.h"

#include "gui/utilities/Language.h"

#include <string>

namespace velqo::gui::components
{
juce::String getDisplayText (std::string_view key)
{
    return utilities::stripHelpPrefix (juce::String (std::string (key)));
}
} // namespace velqo::gui::components
