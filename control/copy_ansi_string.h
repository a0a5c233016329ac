#pragma once
// A NUL-terminated text in the system 8-bit code page, as a UTF-16 string.

#include <string>

namespace quillet::nimbrel {

// A null address and an empty text both give the empty string.
std::u16string CopyAnsiString(const char *text);

} // namespace quillet::nimbrel
