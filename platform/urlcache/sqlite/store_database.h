#pragma once
// Opens a browser's own SQLite file for a deletion, once its browser is known
// to be closed. Only a regular file reached under the link rule is opened:
// a FIFO or device there cannot hang the deletion, and a change never lands
// in a file that belongs to someone else.

#include "../kit/home_context.h"
#include "sqlite_database.h"

#include <optional>
#include <string>

namespace quillet::urlcache {

std::optional<SqliteDatabase> openStoreDatabaseForChange(const HomeContext &home, const std::string &path);

// Whether `path` is a regular file that the link rule lets us reach. Neither
// this nor the journal checks below open the file: they are safe to ask while
// a connection of ours holds it.
bool isReachableRegularFile(const HomeContext &home, const std::string &path);

// Whether each journal file SQLite would open beside the database file whose
// real path is `realPath` is absent or a regular file we may reach. Logs a refusal.
bool journalFilesAreSafe(const HomeContext &home, const std::string &realPath);
// The same for one journal file that is there (`companion`: its path).
bool journalFileIsSafe(const HomeContext &home, const std::string &companion);

} // namespace quillet::urlcache
