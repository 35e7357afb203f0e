#pragma once

#include "Sheet.h"

namespace velqo::tools::render
{
/** The contact-sheet tool of one product: loads the product's skins as its
    first processor would and writes, for every skin and every scale, one
    PNG per sheet, "<out>/<product>/<skin>-<sheet>@<scale>x.png". Needs no
    display.

        velqo_<product>_render [--out <folder>] [--skins all|public|<name>,...]
                               [--scales 1,2] [--sheets <name>,...]

    Defaults: the folder "contact-sheets" under the current one, the public
    skins, scales 1 and 2, every sheet. `extraSheets` are the product's own
    (widgets and editors, as they come). Returns the process's exit code. */
int runRenderTool (int argc, char** argv, const juce::String& product, Sheets extraSheets = {});
} // namespace velqo::tools::render
