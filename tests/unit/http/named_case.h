#pragma once

#include <ostream>
#include <string>

// Rows of a case table carry a `name`; tests and failure output show it
// instead of the row's bytes.
template<typename Case>
    requires requires(const Case &c) { std::string(c.name); }
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

inline constexpr auto caseName = [](const auto &info) { return std::string(info.param.name); };
