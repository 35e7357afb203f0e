#pragma once

namespace velqo::utilities
{
/** The result of the last update check, as stored in the global settings. */
enum class UpdateStatus
{
    NotChecked = 0,
    UpToDate = 1,
    UpdateAvailable = 2,
    CheckFailed = 3
};
} // namespace velqo::utilities
