#pragma once
// The home of the user who runs us, read from the environment and the user
// database once, by a program's `main`: everything below is handed the
// context made here and never looks at the environment itself.

#include <urlcache/kit/home_context.h>

namespace quillet::host {

// $HOME (else the user database's home) with the XDG folders of the
// environment, owned by the home folder's owner.
urlcache::HomeContext ownHome();

} // namespace quillet::host
