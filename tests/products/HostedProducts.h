#pragma once

#include "products/HostedPlugin.h"

#include <ostream>

namespace velqo::test
{
/** One of the five built bundles, as the host tests load them. */
struct HostedProduct
{
    const char* name;
    const char* binary;
    bool midi;
    int factoryPresets;   ///< built-in programs after "Default" (Umbrax: its templates, which replace it)

    /** The .vst3 bundle holding the binary (Name.vst3/Contents/<arch>/Name.so). */
    juce::String getBundle() const { return bundleOfBinary (binary); }
};

inline std::ostream& operator<< (std::ostream& stream, const HostedProduct& product) { return stream << product.name; }

inline const HostedProduct hostedProducts[] = {
    { "Tarnelo", VELQO_BINARY_TARNELO, false, 64 },
    { "Vismeran", VELQO_BINARY_VISMERAN, false, 55 },
    { "Quillot", VELQO_BINARY_QUILLOT, false, 53 },
    { "Ferrusk", VELQO_BINARY_FERRUSK, false, 15 },
    { "Umbrax", VELQO_BINARY_UMBRAX, true, 6 },
};

/** The product's folder in the application-data base that the test main set;
    the loaded plug-ins inherit the variable and read the same folder. */
inline juce::File productFolder (const juce::String& product)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VELQO_APP_DATA_BASE", {})).getChildFile ("Velqo").getChildFile (product);
}
} // namespace velqo::test
