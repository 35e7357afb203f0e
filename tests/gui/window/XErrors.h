#pragma once

namespace velqo::test
{
/** How many X errors the program's handler has seen so far (BareDisplay.cpp). */
int countReportedXErrors() noexcept;
/** The windows at the top of the display, made by any client (a shown menu is one). */
int countTopLevelWindows();
} // namespace velqo::test
