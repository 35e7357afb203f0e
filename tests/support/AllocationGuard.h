#pragma once

#include <cstddef>

namespace velqo::test
{
/** While an AllocationGuard lives on a thread, every heap allocation and
    release made on that thread (malloc, calloc, realloc, the aligned forms,
    free, and operator new and delete, which go through them) is counted as a
    violation of the audio thread's rules. The guard reports the violations as
    a test failure when it ends.

    It replaces malloc and its family for the whole test program (under a
    sanitizer, whose runtime owns them, it installs the runtime's allocation
    hooks instead), so it also sees allocations made inside a plug-in loaded
    into the program, as long as the program exports its symbols. */
class AllocationGuard
{
public:
    /** `allowed` lets a test tolerate allocations made by code that is not ours
        (say so where it is used). */
    explicit AllocationGuard (std::size_t allowed = 0) noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    /** Allocations seen on this thread since this guard started. */
    std::size_t getViolations() const noexcept;

    /** Allocations seen on this thread while any guard was active, ever. */
    static std::size_t getTotalViolationsOnThisThread() noexcept;

private:
    std::size_t allowedViolations;
    std::size_t violationsAtStart;
    bool wasActive;
};

/** Runs a function under an AllocationGuard. */
template <typename Function>
void withoutAllocations (Function&& function)
{
    AllocationGuard guard;
    function();
}

/** Runs a function under an AllocationGuard that tolerates `allowed` allocations. */
template <typename Function>
void withAtMostAllocations (std::size_t allowed, Function&& function)
{
    AllocationGuard guard (allowed);
    function();
}
} // namespace velqo::test
