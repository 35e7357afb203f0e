#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace velqo::test
{
/** What the product's resource table and skin document must hold. */
struct ProductResources
{
    const char* product;
    std::uint32_t numResources;
    std::uint32_t skinDocumentIndex;
    std::vector<std::string> publicSkins;
    const char* defaultSkin;
};

inline const ProductResources& getExpectedResources()
{
    static const ProductResources products[] {
        { "Tarnelo", 242, 238, { "Bright", "Dark", "Default" }, "Default" },
        { "Vismeran", 243, 239, { "Bright", "Dark", "Default" }, "Default" },
        { "Quillot", 242, 238, { "Bright", "Dark", "Default" }, "Default" },
        { "Ferrusk", 243, 239, { "Bright", "Dark", "Default" }, "Default" },
        { "Umbrax", 242, 237, { "Bright", "Dark", "Performance" }, "Bright" },
    };

    for (const auto& product : products)
        if (juce::String (product.product) == VELQO_PRODUCT_NAME)
            return product;

    throw std::logic_error ("no expectations for " VELQO_PRODUCT_NAME);
}

/** One line of the build's resource manifest: the name and the file embedded. */
struct ManifestEntry
{
    std::string name;
    juce::File file;
};

inline std::vector<ManifestEntry> readResourceManifest (const juce::File& manifest = juce::File (VELQO_RESOURCE_MANIFEST))
{
    std::vector<ManifestEntry> entries;
    juce::StringArray lines;
    manifest.readLines (lines);

    for (const auto& line : lines)
        if (line.containsChar ('\t'))
            entries.push_back ({ line.upToFirstOccurrenceOf ("\t", false, false).toStdString(),
                                 juce::File (line.fromFirstOccurrenceOf ("\t", false, false)) });

    return entries;
}

/** The manifests of every product of the build, this one's included: each
    product's build folder holds its own, beside this product's. */
inline juce::Array<juce::File> findProductManifests()
{
    const auto products = juce::File (VELQO_RESOURCE_MANIFEST).getParentDirectory().getParentDirectory().getParentDirectory();
    juce::Array<juce::File> manifests;

    for (const auto& folder : products.findChildFiles (juce::File::findDirectories, false))
        if (const auto manifest = folder.getChildFile ("resources/resources.manifest"); manifest.existsAsFile())
            manifests.add (manifest);

    return manifests;
}
} // namespace velqo::test
