#pragma once
// The calling thread's last error, as the platform functions of this layer set it.

#include "win_types.h"

namespace plat {

DWORD GetLastError();
void SetLastError(DWORD error);

} // namespace plat
