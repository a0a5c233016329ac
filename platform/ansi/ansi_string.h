#pragma once
// Length and copy of NUL-terminated 8-bit texts.

namespace plat {

// Bytes before the terminating NUL; a null address measures 0.
int lstrlenA(const char *text);
// Copies `source` with its NUL into `destination`; returns `destination`, or
// null when either address is null.
char *lstrcpyA(char *destination, const char *source);

} // namespace plat
