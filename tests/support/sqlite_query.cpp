/*
 * Runs one statement per call on a connection of its own: open the file, prepare the SQL, read
 * column 0, and let the unique_ptr deleters clean up. The functions differ in how they fail:
 * queryInt throws when opening or preparing fails, while queryRows returns no rows, which
 * queryText turns into its error text.
 */
#include "sqlite_query.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace quillet::test_support {

namespace {

struct CloseDatabase {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Null when the file cannot be opened read-only.
Database openReadOnly(const std::string &path)
{
    sqlite3 *db = nullptr;
    const int status = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands out a handle even when opening fails, and that one must be closed too,
    // so it is owned before the status is checked.
    Database owned(db);
    return status == SQLITE_OK ? std::move(owned) : nullptr;
}

// Null when the SQL does not compile; the reason stays on the connection, where queryInt reads it
// for its message.
Statement prepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    return Statement(statement);
}

} // namespace

std::int64_t queryInt(const std::string &path, const std::string &sql, const std::string &text)
{
    const Database db = openReadOnly(path);
    if (!db)
        throw std::runtime_error("cannot open " + path);
    // Declared after the connection so that it is finalized first: sqlite3_close refuses to close
    // a connection that still has statements.
    const Statement statement = prepare(db.get(), sql);
    if (!statement)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db.get()));
    if (sqlite3_bind_parameter_count(statement.get()) > 0)
        sqlite3_bind_text(statement.get(), 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
    // A step that fails gives -1 just like a missing row, and a NULL in the column reads as 0.
    return sqlite3_step(statement.get()) == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : -1;
}

std::string queryText(const std::string &path, const std::string &sql)
{
    const std::vector<std::string> rows = queryRows(path, sql);
    return rows.empty() ? "<error>" : rows.front();
}

std::vector<std::string> queryRows(const std::string &path, const std::string &sql)
{
    std::vector<std::string> rows;
    const Database db = openReadOnly(path);
    const Statement statement = db ? prepare(db.get(), sql) : nullptr;
    if (!statement)
        return rows;
    // An error in mid-query ends the loop as the last row does, and the rows read so far are
    // returned.
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(statement.get(), 0);
        rows.emplace_back(text != nullptr ? reinterpret_cast<const char *>(text) : "NULL");
    }
    return rows;
}

} // namespace quillet::test_support
