#pragma once

namespace velqo::test
{
/** How many X errors the program's handler has seen so far (BareDisplay.cpp). */
int countReportedXErrors() noexcept;
} // namespace velqo::test
