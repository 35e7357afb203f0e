#pragma once

#include <cctype>
#include <string>

namespace velqo::test
{
/** A case's description as a GoogleTest name: every character that is not a
    letter or a digit becomes '_'. */
inline std::string toTestName (std::string description)
{
    for (auto& c : description)
        if (! std::isalnum (static_cast<unsigned char> (c)))
            c = '_';

    return description;
}
} // namespace velqo::test
