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

SkinState::ImageCache& getCurrentImageCache (SkinState& state)
{
    return state.imageCache[state.currentSkinName];
}
} // namespace velqo::gui::detail
