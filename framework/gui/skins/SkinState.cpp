/*
 * Holds the one static skin state and small helpers on it, whose callers must hold its mutex.
 */
#include "gui/skins/SkinState.h"

#include "gui/skins/SkinDocuments.h"

namespace velqo::gui::detail
{
SkinState& getSkinState()
{
    static SkinState state;
    return state;
}

Skin& getCurrentSkin (SkinState& state)
{
    return getOrAddSkin (state.table, state.currentSkinName);
}

void settlePendingPictures (SkinState& state)
{
    // get() blocks until the worker is done. A picture already stored for the id is kept, and
    // failed ones are dropped.
    for (auto& [id, pending] : state.pendingPictures)
        if (auto image = pending.get(); image.isValid() && image.getWidth() >= 1 && image.getHeight() >= 1)
            state.decodedPictures.emplace (id, std::move (image));

    state.pendingPictures.clear();
}

SkinState::ImageCache& getCurrentImageCache (SkinState& state)
{
    return state.imageCache[state.currentSkinName];
}
} // namespace velqo::gui::detail
