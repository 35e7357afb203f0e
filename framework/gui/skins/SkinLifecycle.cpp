/*
 * Counts the users of the process-wide skin state, fills it for the first and empties it after the
 * last. Loading reads the overrides, then the documents, falls back to the built-in documents if
 * overridden ones fail, picks the current skin and finally drops what was cached before.
 * Exceptions from the loaders become text in the returned result, so the user stays counted even
 * when loading fails.
 */
#include "gui/resources/ResourceOverrides.h"
#include "gui/skins/SkinAccess.h"
#include "gui/skins/SkinDocuments.h"
#include "gui/skins/SkinState.h"

namespace velqo::gui
{
namespace
{
    /** The error text of whatever a loader threw. */
    template <typename Function>
    std::optional<juce::String> tryLoading (Function&& load)
    {
        try
        {
            load();
            return std::nullopt;
        }
        catch (const std::exception& error)
        {
            return juce::String (error.what());
        }
        catch (...)
        {
            return juce::String ("unknown error");
        }
    }

    /** Reads the documents into an empty table, keeping the default name a
        document that fails midway would have set. */
    std::optional<juce::String> loadDocuments (detail::SkinState& state)
    {
        // A second attempt must not start with skins left over from the one that failed.
        state.table.clear();

        return tryLoading ([&state] {
            // A document that names no default leaves the name from an earlier load in place, as
            // releasing does not clear it.
            if (auto defaultName = readSkinDocuments (state.table))
                state.defaultSkinName = std::move (*defaultName);
        });
    }
} // namespace

juce::Result loadSkins()
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    // Later users get ok even when the first user's load reported a problem.
    if (++state.userCount > 1)
        return juce::Result::ok();

    // Workers still decoding read bytes the load may replace.
    detail::settlePendingPictures (state);
    juce::String problem;

    if (const auto overrideError = tryLoading ([] { readResourceOverrides(); }))
    {
        problem = "The resource override could not be read (" + *overrideError + ")";
        // A read that broke off may have registered some files already. Emptying the map also
        // makes overridden false below.
        state.resourceOverrides.clear();
    }

    const auto overridden = ! state.resourceOverrides.empty();

    if (const auto documentError = loadDocuments (state))
    {
        problem = juce::String (overridden ? "The overriding skin documents failed to load, the built-in ones are used: "
                                           : "The skin documents failed to load: ")
                  + *documentError;

        // Without overrides a second attempt would only read the same documents again.
        if (overridden)
        {
            state.resourceOverrides.clear();

            if (const auto builtInError = loadDocuments (state))
                problem << "; the built-in ones failed too: " << *builtInError;
        }
    }

    // A name that is already set is kept.
    if (state.currentSkinName.empty())
        state.currentSkinName = state.defaultSkinName.empty() ? "Default" : state.defaultSkinName;

    // Nothing a getter cached while no skins were loaded may outlive the load.
    state.pictureDecoder.reset();
    state.imageCache.clear();
    state.imageCache[state.defaultSkinName] = {};
    state.spansCache.clear();
    state.drawableCache.clear();
    // Settling moves finished pictures into decodedPictures, so it has to come before that map is
    // cleared.
    detail::settlePendingPictures (state);
    state.decodedPictures.clear();
    // Its keys are addresses of pixel data. Once those pictures are gone, a new one could reuse an
    // address and be given the old frames.
    state.stripFrames.clear();

    return problem.isEmpty() ? juce::Result::ok() : juce::Result::fail (problem);
}

void releaseSkins()
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    if (--state.userCount > 0)
        return;

    // An unbalanced release must not leave the next load counting from below 0.
    state.userCount = 0;
    // Workers and the decoder may be reading override bytes, so both are finished before the
    // overrides are freed.
    detail::settlePendingPictures (state);
    state.pictureDecoder.reset();
    state.resourceOverrides.clear();
    state.imageCache.clear();
    state.spansCache.clear();
    state.drawableCache.clear();
    state.decodedPictures.clear();
    state.stripFrames.clear();
    state.table.clear();
    // The empty name makes the next load choose the default skin again.
    state.currentSkinName.clear();
}

int getSkinUserCount()
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);
    return state.userCount;
}

SkinCacheSizes getSkinCacheSizes()
{
    auto& state = detail::getSkinState();
    const detail::SkinLock lock (state.mutex);

    SkinCacheSizes sizes;
    sizes.users = state.userCount;
    sizes.skins = state.table.size();
    sizes.overrides = state.resourceOverrides.size();

    for (const auto& [name, cache] : state.imageCache)
        sizes.cachedImages += cache.size();

    for (const auto& [name, cache] : state.drawableCache)
        sizes.cachedDrawables += cache.size();

    // This may block until the workers finish; the pictures they decoded are then part of the
    // count.
    detail::settlePendingPictures (state);
    sizes.decodedPictures = state.decodedPictures.size();

    return sizes;
}
} // namespace velqo::gui
