#include "gui/skins/SkinAccess.h"
#include "gui/skins/SkinImages.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace velqo::gui;

bool isPicture (std::string_view name) { return name.size() > 4 && name.substr (name.size() - 4) == "_png"; }

/** What the first processor of a process pays in its constructor: the skin
    documents read and every skin built. */
void loadSkinsFirstUser (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto result = loadSkins();
        benchmark::DoNotOptimize (result);
        releaseSkins();
    }
}

BENCHMARK (loadSkinsFirstUser)->Unit (benchmark::kMillisecond);

/** What the first editor of a process pays at most: every picture of the
    product's table decoded once. Counters: the pictures, their pixels, and
    the bytes they take embedded. */
void decodeEveryPicture (benchmark::State& state)
{
    double pictures = 0.0, pixels = 0.0, bytes = 0.0;

    for (auto _ : state)
    {
        pictures = pixels = bytes = 0.0;

        for (std::uint32_t i = 0; i < getNumResources(); ++i)
        {
            if (! isPicture (getResourceName (static_cast<ResourceId> (i))))
                continue;

            const auto data = getResourceData (i);
            const auto image = loadSkinImage (data);
            benchmark::DoNotOptimize (image);
            pictures += 1.0;
            pixels += static_cast<double> (image.getWidth()) * image.getHeight();
            bytes += static_cast<double> (data.size);
        }
    }

    state.counters["pictures"] = pictures;
    state.counters["megapixels"] = pixels / 1.0e6;
    state.counters["embeddedMB"] = bytes / 1.0e6;
}

BENCHMARK (decodeEveryPicture)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
