#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Compiled into each product with that product's embedded documents.

namespace velqo
{
/** The number of factory preset documents the product embeds. */
int getNumFactoryPresets() noexcept;

/** The text (UTF-8 XML) and size in bytes of the factory preset document at
    an index, in the product's order; (null, 0) for any other index. [any thread] */
std::pair<const char*, size_t> getFactoryPresetData (int index) noexcept;

/** Appends every factory preset document, in the product's order: what the
    processor's getFactoryPresets hands the preset library. */
void appendFactoryPresets (std::vector<std::pair<const void*, size_t>>& presets);
} // namespace velqo
