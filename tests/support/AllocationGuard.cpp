/*
 * Counts the heap calls a thread makes while a guard is alive on it. Depending on the build, calls
 * arrive either through replaced malloc-family functions or through hooks given to the sanitizer
 * runtime, and both routes end in note(), which touches only thread-local state. A guard remembers
 * the counter at its start and subtracts it later, so the counter itself is never reset. Guards
 * may nest on one thread, and the outermost one reports.
 */
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VELQO_GUARD_USES_SANITIZER_HOOKS 1
#else
 #define VELQO_GUARD_USES_SANITIZER_HOOKS 0
#endif

namespace
{
// Read from inside malloc: static TLS, so that reaching it never allocates.
#define VELQO_STATIC_TLS __attribute__ ((tls_model ("initial-exec")))
thread_local bool guardActive VELQO_STATIC_TLS = false;
thread_local std::size_t violations VELQO_STATIC_TLS = 0;
// Points at string literals passed to note(), so recording a kind copies nothing. Null means no
// call has been recorded since the outermost guard began.
thread_local const char* firstKind VELQO_STATIC_TLS = nullptr;
thread_local std::size_t firstSize VELQO_STATIC_TLS = 0;

// VELQO_ALLOCATION_TRAP=1 stops a debugger at the offending call.
const bool trapOnViolation = [] {
    // Read once during static initialisation. Until then the flag is zero-initialised to false, so
    // earlier heap calls cannot trap. Only the first character is compared.
    const auto* flag = std::getenv ("VELQO_ALLOCATION_TRAP");
    return flag != nullptr && flag[0] == '1';
}();

// Runs inside the allocator, so it must not allocate itself or it would re-enter.
void note (const char* kind, std::size_t size) noexcept
{
    if (! guardActive)
        return;

    // Later calls only raise the count; the report describes the first one.
    if (firstKind == nullptr)
    {
        firstKind = kind;
        firstSize = size;
    }

    ++violations;

    if (trapOnViolation)
        std::raise (SIGTRAP);
}
} // namespace

// Visible to the plug-ins loaded into a test program, so that they allocate
// through these too.
#define VELQO_EXPORT __attribute__ ((visibility ("default")))

#if VELQO_GUARD_USES_SANITIZER_HOOKS
// The sanitizers own malloc and operator new; their runtime reports every
// allocation and release to these hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
void onAllocation (const volatile void*, std::size_t size) { note ("allocation", size); }

void onRelease (const volatile void* memory)
{
    // Releasing null does nothing, so it is no violation.
    if (memory != nullptr)
        note ("release", 0);
}

// The initialiser exists for its side effect: it registers the hooks before main starts.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
} // namespace
#else
// glibc's allocator under its own names: replacing malloc and its family is
// what glibc documents for interposing, and everything (operator new, JUCE's
// HeapBlock, the C library itself) then comes through here.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

VELQO_EXPORT void* malloc (std::size_t size)
{
    note ("malloc", size);
    return __libc_malloc (size);
}

VELQO_EXPORT void* calloc (std::size_t count, std::size_t size)
{
    // The product is only for the report; glibc receives both factors and does its own overflow
    // check.
    note ("calloc", count * size);
    return __libc_calloc (count, size);
}

VELQO_EXPORT void* realloc (void* memory, std::size_t size)
{
    // Counted as one call with the new size, whether or not the block moves.
    note ("realloc", size);
    return __libc_realloc (memory, size);
}

VELQO_EXPORT void free (void* memory)
{
    if (memory != nullptr)
        note ("free", 0);

    __libc_free (memory);
}

VELQO_EXPORT void* memalign (std::size_t alignment, std::size_t size)
{
    note ("memalign", size);
    return __libc_memalign (alignment, size);
}

VELQO_EXPORT void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note ("aligned_alloc", size);
    return __libc_memalign (alignment, size);
}

VELQO_EXPORT int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    note ("posix_memalign", size);

    // A power of two shares no bit with its predecessor: 64 & 63 is 0 and passes, 48 & 47 is 32
    // and is refused. Errors come back as the return value and leave *result untouched.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    auto* memory = __libc_memalign (alignment, size);
    if (memory == nullptr)
        return ENOMEM;

    *result = memory;
    return 0;
}
}

namespace
{
void* allocate (std::size_t size)
{
    // operator new must return a non-null pointer even for zero bytes, so one byte is requested
    // and null can only mean failure.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);

    if (auto* memory = memalign (align, size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}
} // namespace

// Counted once, by the malloc and free above.
VELQO_EXPORT void* operator new (std::size_t size) { return allocate (size); }
VELQO_EXPORT void* operator new[] (std::size_t size) { return allocate (size); }
VELQO_EXPORT void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The function is noexcept, so bad_alloc has to become null here instead of escaping.
    try { return allocate (size); } catch (...) { return nullptr; }
}
VELQO_EXPORT void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
VELQO_EXPORT void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
VELQO_EXPORT void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

// Plain and aligned blocks both come from glibc's allocator, so every form of delete can hand its
// pointer to free and ignore size and alignment.
VELQO_EXPORT void operator delete (void* memory) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
#endif

namespace velqo::test
{
AllocationGuard::AllocationGuard (std::size_t allowed) noexcept
    : allowedViolations (allowed), violationsAtStart (violations), wasActive (guardActive)
{
    // A nested guard keeps the outer guard's record of the first call.
    if (! wasActive)
        firstKind = nullptr;

    guardActive = true;
}

AllocationGuard::~AllocationGuard()
{
    // Restores instead of clearing, so an enclosing guard goes on counting after a nested one
    // ends.
    guardActive = wasActive;

    // Reporting allocates, so only do it once the guard is off.
    if (! wasActive)
    {
        // With the counter at 7 on entry and 9 now, 2 is compared with the allowance. A nested
        // guard skips this, and its calls count towards the outermost guard's allowance.
        EXPECT_LE (getViolations(), allowedViolations)
            << "heap allocation on the audio thread, the first a " << (firstKind != nullptr ? firstKind : "?")
            << " of " << firstSize << " bytes (VELQO_ALLOCATION_TRAP=1 stops a debugger there)";
    }
}

// The counter is thread-local, so call this on the thread that created the guard.
std::size_t AllocationGuard::getViolations() const noexcept { return violations - violationsAtStart; }

std::size_t AllocationGuard::getTotalViolationsOnThisThread() noexcept { return violations; }
} // namespace velqo::test
