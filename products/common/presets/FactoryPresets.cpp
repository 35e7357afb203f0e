/*
 * Reads the embedded preset documents by index through the generated resource tables, and appends
 * them to a caller's list without copying their bytes.
 */
#include "common/presets/FactoryPresets.h"

#include "FactoryPresetDocuments.h"

namespace velqo
{
int getNumFactoryPresets() noexcept
{
    return FactoryPresetDocuments::namedResourceListSize;
}

std::pair<const char*, size_t> getFactoryPresetData (int index) noexcept
{
    // The name table has no check of its own: with 3 documents, 0 to 2 pass, while -1 and 3 stop
    // here.
    if (index < 0 || index >= getNumFactoryPresets())
        return { nullptr, 0 };

    // The documents were listed in index order (their file names begin with it).
    int size = 0;
    const auto* data = FactoryPresetDocuments::getNamedResource (FactoryPresetDocuments::namedResourceList[index], size);
    return { data, data != nullptr && size > 0 ? static_cast<size_t> (size) : 0 };
}

void appendFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets)
{
    for (int index = 0; index < getNumFactoryPresets(); ++index)
        if (const auto [data, size] = getFactoryPresetData (index); data != nullptr)
            presets.emplace_back (data, size);
}
} // namespace velqo
