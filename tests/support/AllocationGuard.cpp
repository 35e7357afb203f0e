#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool guardActive = false;
thread_local std::size_t violations = 0;

void* allocate (std::size_t size)
{
    if (guardActive)
        ++violations;

    if (size == 0)
        size = 1;

    if (auto* memory = std::malloc (size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (guardActive)
        ++violations;

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* memory = std::aligned_alloc (align, rounded))
        return memory;

    throw std::bad_alloc();
}
} // namespace

// Visible to the plug-ins loaded into a test program, so that they allocate
// through these too.
#define VELQO_EXPORT __attribute__ ((visibility ("default")))

VELQO_EXPORT void* operator new (std::size_t size) { return allocate (size); }
VELQO_EXPORT void* operator new[] (std::size_t size) { return allocate (size); }
VELQO_EXPORT void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
VELQO_EXPORT void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
VELQO_EXPORT void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
VELQO_EXPORT void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

VELQO_EXPORT void operator delete (void* memory) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
VELQO_EXPORT void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }

namespace velqo::test
{
AllocationGuard::AllocationGuard (std::size_t allowed) noexcept
    : allowedViolations (allowed), violationsAtStart (violations), wasActive (guardActive)
{
    guardActive = true;
}

AllocationGuard::~AllocationGuard()
{
    guardActive = wasActive;

    // Reporting allocates, so only do it once the guard is off.
    if (! wasActive)
    {
        EXPECT_LE (getViolations(), allowedViolations) << "heap allocation on the audio thread";
    }
}

std::size_t AllocationGuard::getViolations() const noexcept { return violations - violationsAtStart; }

std::size_t AllocationGuard::getTotalViolationsOnThisThread() noexcept { return violations; }
} // namespace velqo::test
