#include "last_error.h"

namespace plat {

namespace {
// Set by every call that fails (twice a listed entry): the initial-exec model
// makes that a plain store instead of a call into the loader.
[[gnu::tls_model("initial-exec")]] thread_local DWORD t_lastError = ERROR_SUCCESS;
} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

} // namespace plat
