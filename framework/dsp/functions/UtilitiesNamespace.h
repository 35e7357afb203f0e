#pragma once

namespace velqo::utilities
{
}

/** The DSP helpers' namespace. Code anywhere in velqo::dsp names the
    framework's velqo::utilities as plain `utilities::`; once this namespace
    is declared that name finds it instead, so it passes every lookup it
    cannot answer itself on to velqo::utilities. Include this header wherever
    velqo::dsp::utilities is opened. */
namespace velqo::dsp::utilities
{
using namespace velqo::utilities;
} // namespace velqo::dsp::utilities
