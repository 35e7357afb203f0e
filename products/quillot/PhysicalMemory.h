#pragma once

#include <optional>

namespace velqo
{
/** The machine's physical memory in megabytes, which bounds the delay memory
    of all instances together; 0 when the system does not say. [any thread] */
int getPhysicalMemoryMegabytes();

/** Tests: answer `megabytes` in place of the machine; std::nullopt asks the
    machine again. [any thread] */
void overridePhysicalMemoryMegabytes (std::optional<int> megabytes);
} // namespace velqo
