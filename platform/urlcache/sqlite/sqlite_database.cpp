/*
 * Wraps SQLite's C interface in move-only owners of a connection and its prepared statements,
 * turning result codes into return values. A connection comes from one of two open functions.
 * prepare() then gives the caller a statement to own, while cached() lends one that stays with the
 * connection. Teardown has a fixed order: statements are finalised first, then the connection
 * closes, then the folder descriptors it was reached through go. SqliteTransaction holds a
 * reference to its connection, so it has to end before that connection is moved or destroyed.
 */
#include "sqlite_database.h"

#include "pinned_folder_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace quillet::urlcache {

namespace {

// SQLite takes lengths as int and reads a negative one as "up to the first NUL", so callers must
// test for -1 and never pass it on. A text of 2147483648 bytes, one more than INT_MAX, gives -1.
int sqlLength(std::string_view text)
{
    return text.size() > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(text.size());
}

} // namespace

// ---- SqliteStatement -----------------------------------------------------

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // Without this test, assigning a statement to itself would finalise it and then store the dead
    // pointer again.
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::bindInt64(int index, std::int64_t value)
{
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindText(int index, std::string_view text)
{
    const int length = sqlLength(text);
    if (length < 0)
        return false;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not outlive
    // it.
    return sqlite3_bind_text(m_statement, index, text.data(), length, SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bindBlob(int index, const void *data, std::size_t size)
{
    if (size > static_cast<std::size_t>(INT_MAX))
        return false;
    // Copied like text. A null data pointer binds SQL NULL, whatever the size.
    return sqlite3_bind_blob(m_statement, index, data, static_cast<int>(size), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bindNull(int index)
{
    return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
}

int SqliteStatement::parameterIndex(const char *name) const
{
    // SQLite answers 0 for an unknown name, and real parameters start at 1. The overloads that
    // bind by name therefore test for an index above 0, which also covers a statement that is not
    // valid.
    return m_statement != nullptr ? sqlite3_bind_parameter_index(m_statement, name) : 0;
}

bool SqliteStatement::bindInt64(const char *name, std::int64_t value)
{
    const int index = parameterIndex(name);
    return index > 0 && bindInt64(index, value);
}

bool SqliteStatement::bindText(const char *name, std::string_view text)
{
    const int index = parameterIndex(name);
    return index > 0 && bindText(index, text);
}

bool SqliteStatement::bindBlob(const char *name, const void *data, std::size_t size)
{
    const int index = parameterIndex(name);
    return index > 0 && bindBlob(index, data, size);
}

bool SqliteStatement::bindNull(const char *name)
{
    const int index = parameterIndex(name);
    return index > 0 && bindNull(index);
}

// A statement that is not valid answers Error, so callers may prepare and step without a check in
// between. Result codes other than a row or the end, a busy database included, become Error too.
SqliteStatement::Step SqliteStatement::step()
{
    if (m_statement == nullptr)
        return Step::Error;
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Error;
    }
}

// sqlite3_reset repeats the error of the run it ends, so false can mean that the last step failed
// even though the statement is now ready to run again.
bool SqliteStatement::reset()
{
    return m_statement != nullptr && sqlite3_reset(m_statement) == SQLITE_OK;
}

bool SqliteStatement::clearBindings()
{
    return m_statement != nullptr && sqlite3_clear_bindings(m_statement) == SQLITE_OK;
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool SqliteStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::string_view SqliteStatement::columnTextView(int column) const
{
    // The text is fetched before its size because this call may convert the value to UTF-8, and
    // the size must be that of the converted text. SQL NULL comes back as a null pointer and gives
    // an empty view, so columnIsNull() is needed to tell it from an empty text.
    const unsigned char *text = sqlite3_column_text(m_statement, column);
    if (text == nullptr)
        return {};
    const int size = sqlite3_column_bytes(m_statement, column);
    return { reinterpret_cast<const char *>(text), static_cast<std::size_t>(size > 0 ? size : 0) };
}

std::size_t SqliteStatement::columnBytes(int column) const
{
    const int size = sqlite3_column_bytes(m_statement, column);
    return static_cast<std::size_t>(size > 0 ? size : 0);
}

// ---- SqliteDatabase ------------------------------------------------------

struct SqliteDatabase::Kept {
    // Keyed by the exact SQL text; std::less<> allows a lookup by string_view without building a
    // string. Map nodes do not move when others are added, which keeps the pointer inside a Cached
    // handle good.
    std::map<std::string, SqliteStatement, std::less<>> statements;
    bool rememberSchema = false;
    // Holds negative answers too: a table that was not found is stored as false and not looked up
    // again.
    std::map<std::string, bool, std::less<>> tables;
    std::map<std::string, std::vector<std::string>, std::less<>> columns;
};

SqliteDatabase::SqliteDatabase(sqlite3 *db, std::string path)
    : m_db(db)
    , m_path(std::move(path))
    , m_kept(std::make_unique<Kept>())
{
}

// Also runs on a moved-from object, where the pointers are null and each step does nothing.
void SqliteDatabase::close()
{
    m_kept.reset(); // the cached statements are finalised before the connection closes
    sqlite3_close(m_db);
    m_db = nullptr;
    m_folders.clear();
}

namespace {

// No flag here allows creation, so a missing file is an error in both modes. SQLITE_OPEN_NOMUTEX
// leaves out SQLite's own locking of the connection: two threads must not use it, or its
// statements, at the same time. A null `vfs` means SQLite's default file system.
Result<sqlite3 *, int> openConnection(const std::string &name, SqliteDatabase::Mode mode, const char *vfs)
{
    const int flags = (mode == SqliteDatabase::Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, vfs);
    if (rc != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails. It holds the message, so it is
        // read before the close, and it still has to be closed. Without a handle, the text comes
        // from the code alone.
        Failure<int> failure { rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc) };
        sqlite3_close(db);
        return failure;
    }
    // Later calls on this connection return extended codes, such as SQLITE_BUSY_SNAPSHOT for
    // SQLITE_BUSY. Code that compares them with a primary error code must first mask the low 8
    // bits.
    sqlite3_extended_result_codes(db, 1);
    return db;
}

} // namespace

Result<SqliteDatabase, int> SqliteDatabase::open(const std::string &path, Mode mode)
{
    Result<sqlite3 *, int> db = openConnection(path, mode, nullptr);
    if (!db)
        return db.failure();
    return SqliteDatabase(*db, path);
}

Result<SqliteDatabase, int> SqliteDatabase::openInFolder(
    UniqueFd folder, std::string_view file, Mode mode, std::string shownPath)
{
    if (!folder.isValid())
        return Failure<int> { SQLITE_CANTOPEN, "the folder is not open" };
    Result<sqlite3 *, int> db = openConnection(pinnedPath(folder.get(), file), mode, pinnedFolderVfs());
    if (!db)
        return db.failure();
    SqliteDatabase database(*db, std::move(shownPath));
    // Besides keeping the descriptor open, an entry here marks the connection as opened through
    // the pinned file system, which attachInFolder() checks.
    database.m_folders.push_back(std::move(folder));
    return database;
}

bool SqliteDatabase::attachInFolder(UniqueFd folder, std::string_view file, std::string_view schema)
{
    if (m_db == nullptr || !folder.isValid())
        return false;
    // The attached file is reached through this connection's file system,
    // which takes a folder descriptor's name as it is only when it is ours.
    if (m_folders.empty())
        return false;
    // The file name is bound as a parameter, but `schema` becomes part of the SQL as it stands, so
    // it must already be a valid schema name there.
    SqliteStatement attach = prepare("ATTACH DATABASE ?1 AS " + std::string(schema));
    if (!attach.isValid() || !attach.bindText(1, pinnedPath(folder.get(), file))
        || attach.step() != SqliteStatement::Step::Done)
        return false;
    m_folders.push_back(std::move(folder));
    return true;
}

SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_path(std::move(other.m_path))
    , m_kept(std::move(other.m_kept))
    , m_folders(std::move(other.m_folders))
{
}

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    if (this != &other) {
        // Closing first keeps the teardown order for the old connection. Overwriting the members
        // one by one would drop its pointer and folders while it was still open.
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_kept = std::move(other.m_kept);
        m_folders = std::move(other.m_folders);
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase()
{
    // Every other statement is finalised by its own destructor first;
    // sqlite3_close refuses (and leaks nothing) should one still be open.
    close();
}

// Compiles the first statement in `sql` only; text after it is ignored. Empty SQL or a lone
// comment compiles without error but yields no statement, so the result is not valid either.
SqliteStatement SqliteDatabase::prepare(std::string_view sql) const
{
    const int length = sqlLength(sql);
    if (m_db == nullptr || length < 0)
        return {};
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.data(), length, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    return SqliteStatement(statement);
}

// Handles for the same SQL share one statement: asking again while an earlier handle is in use
// resets it and clears its bindings. SQL that failed to compile is kept as well, and later calls
// get the same statement that is not valid.
SqliteDatabase::Cached SqliteDatabase::cached(std::string_view sql) const
{
    // Moving from a database takes this member away, so it may be null here.
    if (!m_kept)
        m_kept = std::make_unique<Kept>();
    auto found = m_kept->statements.find(sql);
    if (found == m_kept->statements.end())
        found = m_kept->statements.emplace(std::string(sql), prepare(sql)).first;
    SqliteStatement &statement = found->second;
    if (statement.isValid()) {
        statement.reset();
        statement.clearBindings();
    }
    return Cached(statement);
}

bool SqliteDatabase::execute(const char *sql) const
{
    return m_db != nullptr && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite turns autocommit off while a transaction or an outer savepoint is open. Some errors make
// it roll back by itself, after which this answers false again.
bool SqliteDatabase::inTransaction() const
{
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

// No row and a failure both give nullopt, while a row whose first column is NULL gives an empty
// string.
std::optional<std::string> SqliteDatabase::queryText(const char *sql) const
{
    SqliteStatement statement = prepare(sql);
    if (statement.step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return statement.columnText(0);
}

bool SqliteDatabase::hasTable(std::string_view table) const
{
    const bool remember = m_kept && m_kept->rememberSchema;
    if (remember) {
        if (const auto found = m_kept->tables.find(table); found != m_kept->tables.end())
            return found->second;
    }
    // sqlite_master without a prefix is that of the main database, so attached ones are not
    // searched. Views do not count, and the name must match in case.
    SqliteStatement statement = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    const bool has = statement.bindText(1, table) && statement.step() == SqliteStatement::Step::Row;
    if (remember)
        m_kept->tables.emplace(std::string(table), has);
    return has;
}

std::vector<std::string> SqliteDatabase::columnNames(std::string_view table) const
{
    const bool remember = m_kept && m_kept->rememberSchema;
    if (remember) {
        if (const auto found = m_kept->columns.find(table); found != m_kept->columns.end())
            return found->second;
    }
    std::vector<std::string> names;
    SqliteStatement statement = prepare("SELECT name FROM pragma_table_info(?1)");
    if (!statement.bindText(1, table))
        return names;
    while (statement.step() == SqliteStatement::Step::Row)
        names.push_back(statement.columnText(0));
    if (remember)
        m_kept->columns.emplace(std::string(table), names);
    return names;
}

void SqliteDatabase::rememberSchema() const
{
    if (m_kept)
        m_kept->rememberSchema = true;
}

// The number has meaning only against an earlier one from the same connection: a difference shows
// a commit by someone else, while this connection's own commits leave it unchanged.
std::optional<std::int64_t> SqliteDatabase::dataVersion(std::string_view schema) const
{
    const Cached query = cached("PRAGMA " + std::string(schema) + ".data_version");
    if (query->step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return query->columnInt64(0);
}

// Compares exactly, so "Host" does not match "host", although SQLite itself ignores case in column
// names.
bool hasColumn(const std::vector<std::string> &columns, std::string_view name)
{
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

// Zero or less turns waiting off, and a locked database then fails at once.
void SqliteDatabase::setBusyTimeout(int milliseconds) const
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

bool SqliteDatabase::readMainFile(std::int64_t offset, std::span<std::uint8_t> bytes) const
{
    sqlite3_file *file = nullptr;
    if (m_db == nullptr || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || file == nullptr || file->pMethods == nullptr || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    // Past the end of the file xRead reports a short read, not SQLITE_OK, hence false. The bytes
    // come from the database file itself, so changes still in the WAL are not seen.
    return file->pMethods->xRead(file, bytes.data(), static_cast<int>(bytes.size()), offset) == SQLITE_OK;
}

void SqliteDatabase::leaveWalOnClose() const
{
    if (m_db != nullptr)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

std::int64_t SqliteDatabase::changes() const
{
    return m_db != nullptr ? sqlite3_changes64(m_db) : 0;
}

// The message belongs to the most recent call on the connection; read it before making another.
std::string SqliteDatabase::lastError() const
{
    return m_db != nullptr ? sqlite3_errmsg(m_db) : "no database";
}

// ---- SqliteTransaction ---------------------------------------------------

namespace {

// Runs a statement the connection keeps: a batch opens and releases a
// savepoint for every row, and compiling the statement each time costs more.
bool runKept(const SqliteDatabase &database, std::string_view sql)
{
    const SqliteDatabase::Cached statement = database.cached(sql);
    return statement->isValid() && statement->step() == SqliteStatement::Step::Done;
}

} // namespace

// m_nested must stay declared before m_active, whose initialiser reads it. BEGIN IMMEDIATE takes
// the write lock here, so a competing writer shows up as an inactive transaction rather than at
// the first change.
SqliteTransaction::SqliteTransaction(const SqliteDatabase &database)
    : m_database(database)
    , m_nested(database.inTransaction())
    , m_active(m_nested ? runKept(database, "SAVEPOINT quillet_change") : database.execute("BEGIN IMMEDIATE"))
{
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_active)
        return;
    if (m_nested) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
        // Nested savepoints share one name and SQLite picks the newest, so transactions must end
        // in the reverse order of their start.
        runKept(m_database, "ROLLBACK TO quillet_change");
        runKept(m_database, "RELEASE quillet_change");
    } else {
        m_database.execute("ROLLBACK");
    }
}

// Succeeds at most once, as a second call finds the transaction inactive and returns false. For a
// nested one, true does not yet mean stored: the outer transaction can still roll the changes
// back.
bool SqliteTransaction::commit()
{
    if (!m_active)
        return false;
    if (!(m_nested ? runKept(m_database, "RELEASE quillet_change") : m_database.execute("COMMIT")))
        return false; // still active: the destructor rolls back
    m_active = false;
    return true;
}

} // namespace quillet::urlcache
