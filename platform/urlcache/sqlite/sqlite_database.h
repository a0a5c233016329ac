#pragma once
// Thin RAII wrappers over a SQLite connection and its prepared statements, for
// the browser stores that keep cookies and history in SQLite files. Failures
// are reported through return values; nothing here throws.

#include <urlcache/kit/result.h>
#include <urlcache/kit/unique_fd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillet::urlcache {

class SqliteStatement {
public:
    enum class Step { Row, Done, Error };

    SqliteStatement() = default;
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    bool isValid() const { return m_statement != nullptr; }

    // Parameters are numbered from 1; names include their prefix (":url").
    // Each returns false when the index or name is unknown.
    bool bindInt64(int index, std::int64_t value);
    bool bindText(int index, std::string_view text);
    bool bindBlob(int index, const void *data, std::size_t size);
    bool bindNull(int index);
    bool bindInt64(const char *name, std::int64_t value);
    bool bindText(const char *name, std::string_view text);
    bool bindBlob(const char *name, const void *data, std::size_t size);
    bool bindNull(const char *name);
    int parameterIndex(const char *name) const;

    Step step();
    // Makes the statement ready to run again; bindings are kept.
    bool reset();
    bool clearBindings();

    int columnCount() const;
    bool columnIsNull(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // Valid until the next step, reset or type conversion of the same column.
    std::string_view columnTextView(int column) const;
    std::string columnText(int column) const { return std::string(columnTextView(column)); }
    // Size in bytes of a text or blob value.
    std::size_t columnBytes(int column) const;

private:
    friend class SqliteDatabase;
    explicit SqliteStatement(sqlite3_stmt *statement)
        : m_statement(statement)
    {
    }

    sqlite3_stmt *m_statement = nullptr;
};

class SqliteDatabase {
public:
    enum class Mode {
        ReadOnly, // never writes, never creates
        ReadWrite, // writes an existing file, never creates
    };

    // Opens an existing database file, or fails with SQLite's result code as
    // the kind and its message. Symbolic links in the path are followed by
    // SQLite itself; callers that must not follow them check beforehand.
    static Result<SqliteDatabase, int> open(const std::string &path, Mode mode);
    // Opens the existing database `file` in the open folder `folder`, which the
    // connection keeps open for its life: the database and its journal files
    // are reached through that descriptor, never through a path looked up
    // again, and a link at the last step is never followed. `shownPath` is
    // what path() answers.
    static Result<SqliteDatabase, int> openInFolder(
        UniqueFd folder, std::string_view file, Mode mode, std::string shownPath);

    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;
    ~SqliteDatabase();

    // A statement that is not valid when the SQL does not compile (see lastError()).
    SqliteStatement prepare(std::string_view sql) const;
    // The statement for `sql` that this connection keeps: prepared the first
    // time only and handed out ready to run (no parameters bound); reset again
    // when the handle goes, so that no read stays open. Not valid when the SQL
    // does not compile. A series of deletions runs the same few statements
    // again and again, and preparing one costs more than running it.
    class Cached {
    public:
        explicit Cached(SqliteStatement &statement)
            : m_statement(&statement)
        {
        }
        Cached(Cached &&other) noexcept
            : m_statement(std::exchange(other.m_statement, nullptr))
        {
        }
        Cached(const Cached &) = delete;
        Cached &operator=(const Cached &) = delete;
        Cached &operator=(Cached &&) = delete;
        ~Cached()
        {
            if (m_statement != nullptr)
                m_statement->reset();
        }
        SqliteStatement &operator*() const { return *m_statement; }
        SqliteStatement *operator->() const { return m_statement; }

    private:
        SqliteStatement *m_statement;
    };
    Cached cached(std::string_view sql) const;
    // Runs SQL that takes no parameters and returns no rows we need.
    bool execute(const char *sql) const;
    // The first column of the first row of a parameterless query, as text.
    std::optional<std::string> queryText(const char *sql) const;

    bool hasTable(std::string_view table) const;
    std::vector<std::string> columnNames(std::string_view table) const;
    // From now on hasTable and columnNames answer from what they read the
    // first time: for a connection kept only while no one else changes the
    // database (KeptDatabase closes it when someone did), whose own
    // statements never change the main schema.
    void rememberSchema() const;
    // SQLite's data_version of the database `schema` of the connection: it
    // moves when another connection commits a change to it.
    std::optional<std::int64_t> dataVersion(std::string_view schema = "main") const;

    // Browsers wait this long for their own databases; a closed browser leaves
    // nothing holding a lock, so this only covers a racing start.
    static constexpr int kBusyTimeoutMs = 2000;
    void setBusyTimeout(int milliseconds = kBusyTimeoutMs) const;
    // Closing leaves a WAL file as it is instead of copying it into the
    // database first: a series of small changes then costs one write each,
    // and the next opener (the browser included) reads the WAL as usual.
    void leaveWalOnClose() const;
    // Reads `bytes.size()` bytes at `offset` of the database file through the
    // descriptor the connection already has: opening the file again and
    // closing it would drop the connection's locks on it. False on a short
    // read or a failure.
    bool readMainFile(std::int64_t offset, std::span<std::uint8_t> bytes) const;
    // Attaches the existing database `file` of the open folder `folder` as
    // `schema`, reached as openInFolder() reaches its file; the connection
    // keeps the folder open until it closes.
    bool attachInFolder(UniqueFd folder, std::string_view file, std::string_view schema);
    // Whether a transaction is open on the connection.
    bool inTransaction() const;
    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    std::string lastError() const;
    const std::string &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

private:
    SqliteDatabase(sqlite3 *db, std::string path);
    void close();

    // What the connection keeps: its cached statements and, once asked to,
    // what it read of the schema.
    struct Kept;

    sqlite3 *m_db = nullptr;
    std::string m_path;
    mutable std::unique_ptr<Kept> m_kept;
    std::vector<UniqueFd> m_folders; // closed only after the connection
};

// Whether `name` is among the `columns` of a table (as columnNames gives them).
bool hasColumn(const std::vector<std::string> &columns, std::string_view name);

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless committed.
// Inside a transaction already open on the connection (one that carries many
// deletions), a savepoint instead: committing releases it into the open
// transaction, and destruction undoes only its own changes.
class SqliteTransaction {
public:
    explicit SqliteTransaction(const SqliteDatabase &database);
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;
    ~SqliteTransaction();

    bool isActive() const { return m_active; }
    bool commit();

private:
    const SqliteDatabase &m_database;
    bool m_nested = false;
    bool m_active = false;
};

} // namespace quillet::urlcache
