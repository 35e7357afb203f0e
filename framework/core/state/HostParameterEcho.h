#pragma once

namespace velqo::utilities
{
/** Marks, on this thread, writes into a state tree that only mirror a host
    parameter's new value (a modulation amount kept in its slot's tree): the
    host knows of that change from the parameter itself, so the state manager
    does not tell it again. */
class ScopedHostParameterEcho
{
public:
    ScopedHostParameterEcho() noexcept { ++depth(); }
    ~ScopedHostParameterEcho() { --depth(); }

    ScopedHostParameterEcho (const ScopedHostParameterEcho&) = delete;
    ScopedHostParameterEcho& operator= (const ScopedHostParameterEcho&) = delete;

    static bool isActive() noexcept { return depth() > 0; }

private:
    static int& depth() noexcept
    {
        thread_local int value = 0;
        return value;
    }
};
} // namespace velqo::utilities
