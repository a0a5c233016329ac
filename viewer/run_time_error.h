#pragma once
// A run-time error of the program's own routines: raised where a step cannot
// go on and caught only by the routine that promises a fixed fallback.

#include <stdexcept>

namespace quillet::viewer {

class RunTimeError : public std::runtime_error {
public:
    RunTimeError(int number, const char *description)
        : std::runtime_error(description)
        , m_number(number)
    {
    }
    int number() const { return m_number; }

private:
    int m_number;
};

inline constexpr int kInvalidProcedureCall = 5;
inline constexpr int kFileNotFound = 53;

} // namespace quillet::viewer
