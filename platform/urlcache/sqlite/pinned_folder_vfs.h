#pragma once
// SQLite opens a database and its journal files by name. A browser's database
// is opened here through a folder descriptor we checked, named as
// "/proc/self/fd/<folder>/<file>": the kernel resolves that prefix to the very
// folder that was opened, so a folder swapped for a link meanwhile is never
// entered. SQLite's own "unix" file system resolves links in a name to the
// text they hold, which would undo that, so such names go through a copy of it
// that takes an absolute name as it is. The last step of every name is opened
// with O_NOFOLLOW by SQLite itself (database, -journal, -wal and -shm alike).

#include <string>
#include <string_view>

namespace quillet::urlcache {

// The name of the registered file system (registered once, on first use);
// never the default one.
const char *pinnedFolderVfs();

// The name under which SQLite reaches `file` in the open folder `folderFd`.
std::string pinnedPath(int folderFd, std::string_view file);

} // namespace quillet::urlcache
