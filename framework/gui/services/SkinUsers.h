#pragma once

namespace velqo::gui
{
/** The skin cache is process-wide and shared by every live processor of the
    library. The first user fills it, the last one to leave empties it.
    [message thread] */
void loadSkins();

/** See loadSkins. [message thread] */
void releaseSkins();

/** How many processors currently use the skins. */
int getSkinUserCount();
} // namespace velqo::gui
