/*
 * Measures and copies NUL-terminated bytes through the C library, answering null addresses instead
 * of following them.
 */
#include "ansi_string.h"

#include <climits>
#include <cstring>

namespace plat {

int lstrlenA(const char *text)
{
    if (text == nullptr)
        return 0;
    const std::size_t length = std::strlen(text);
    // Clamped, because int cannot hold a longer length.
    return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

char *lstrcpyA(char *destination, const char *source)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    return std::strcpy(destination, source);
}

} // namespace plat
