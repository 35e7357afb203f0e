#pragma once

namespace velqo::test
{
/** Whether the program is built with a sanitizer, whose checks make the same
    work several times slower: there the speed limits (figures of the
    optimised build) are not held, and long repetitions are shortened, as a
    checked fault shows in the first rounds it happens in. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool underSanitizer = true;
#else
inline constexpr bool underSanitizer = false;
#endif
} // namespace velqo::test
