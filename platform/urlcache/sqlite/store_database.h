#pragma once
// Opens a browser's own SQLite file for a deletion, once its browser is known
// to be closed. Only a regular file reached under the link rule is opened:
// a FIFO or device there cannot hang the deletion, and a change never lands
// in a file that belongs to someone else.

#include "sqlite_database.h"
#include <urlcache/kit/home_context.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillet::urlcache {

std::optional<SqliteDatabase> openStoreDatabaseForChange(const HomeContext &home, const std::string &path);
// Attaches the database file at `path` to `database` as `schema`, checked as
// openStoreDatabaseForChange() checks the file it opens: a change to the
// attached file lands where a change to the database itself may. False when
// the file does not pass or does not attach (inside a transaction it cannot).
bool attachStoreDatabaseForChange(
    const HomeContext &home, SqliteDatabase &database, const std::string &path, std::string_view schema);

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
