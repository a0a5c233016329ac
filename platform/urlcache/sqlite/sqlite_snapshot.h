#pragma once
// A private copy of a SQLite database that a browser may hold open, locked or
// half-way through a transaction. The database and its -wal or -journal file
// are copied into a private folder of our own and the copy is opened
// read-write, so SQLite replays the WAL or rolls back a hot journal on the
// copy and we read one consistent state without ever writing the original.

#include "sqlite_database.h"
#include <urlcache/kit/home_context.h>
#include <urlcache/kit/result.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::urlcache {

class SnapshotFolder;

enum class SnapshotError {
    Missing, // no such database file
    Refused, // a file of it is not a regular file, or behind a link to someone else's file
    TooLarge, // a file of it is larger than we copy
    NoPrivateFolder, // no folder of our own to copy into
    CopyFailed, // a read or write of the copy failed
    KeptChanging, // a writer changed it during every attempt to copy it
    Damaged, // the copy does not open as a database or fails its check
};

class SqliteSnapshot {
public:
    // Copies `databasePath` (reached under the link rule of `home`) with its journal and opens the copy; fails when
    // the file is missing or not a database, or keeps changing while copied,
    // or (when it was written just before or during the copy) does not pass a
    // quick check; the failure's message names the file. With `checkedTable`
    // only that table and its indexes are checked: a reader of one table need
    // not pay for checking a database many times its size.
    static Result<std::unique_ptr<SqliteSnapshot>, SnapshotError> take(
        const HomeContext &home, const std::string &databasePath, std::string_view checkedTable = {});

    SqliteSnapshot(const SqliteSnapshot &) = delete;
    SqliteSnapshot &operator=(const SqliteSnapshot &) = delete;
    ~SqliteSnapshot(); // closes the copy, then removes the folder

    const SqliteDatabase &database() const { return *m_database; }
    const std::string &originalPath() const { return m_originalPath; }

private:
    SqliteSnapshot(std::unique_ptr<SnapshotFolder> folder, std::string originalPath);

    std::unique_ptr<SnapshotFolder> m_folder;
    std::string m_originalPath;
    std::optional<SqliteDatabase> m_database;
};

} // namespace quillet::urlcache
