#pragma once

#include "Sheet.h"

namespace velqo::tools::render
{
/** The contact-sheet tool of one product: loads the product's skins as its
    first processor would and writes, for every skin, every scale and (for
    sheets with texts) every language, one PNG per sheet,
    "<out>/<product>/<skin>-<sheet>@<scale>x.png", with "-<language code>"
    after the sheet's name for languages other than English. Needs no
    display.

        velqo_<product>_render [--out <folder>] [--skins all|public|<name>,...]
                               [--scales 1,2] [--sheets <name>,...] [--languages en,gr,...]

    Defaults: the folder "contact-sheets" under the current one, the public
    skins, scales 1 and 2, English, every sheet. `makeExtraSheets` makes the
    product's own (its widgets), once JUCE runs. Returns the process's exit
    code. */
int runRenderTool (int argc, char** argv, const juce::String& product, SheetFactory makeExtraSheets = {});
} // namespace velqo::tools::render
