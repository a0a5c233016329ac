#include "cookie_rows.h"

#include "entry_key.h"

#include <optional>
#include <string>

namespace quillet::urlcache {

namespace {

// A column name as an SQL identifier.
std::string quoted(std::string_view column)
{
    std::string out = "\"";
    for (const char c : column) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

} // namespace

std::vector<std::string> cookieKeyColumns(const SqliteDatabase &db, std::string_view table, std::string_view hostColumn)
{
    SqliteStatement query = db.prepare("SELECT il.name, ii.name FROM pragma_index_list(?1) AS il"
                                       " JOIN pragma_index_info(il.name) AS ii WHERE il.\"unique\" = 1"
                                       " ORDER BY il.seq, ii.seqno");
    if (!query.isValid() || !query.bindText(1, table))
        return {};
    // Index by index: the first one that holds the address's three columns.
    std::string index;
    std::vector<std::string> columns;
    int addressColumns = 0;
    const auto finished = [&] { return addressColumns == 3; };
    while (query.step() == SqliteStatement::Step::Row) {
        const std::string_view name = query.columnTextView(0);
        if (name != index) {
            if (finished())
                return columns;
            index = std::string(name);
            columns.clear();
            addressColumns = 0;
        }
        const std::string_view column = query.columnTextView(1);
        if (column.empty())
            continue; // an index over an expression names no column
        if (column == hostColumn || column == "name" || column == "path")
            ++addressColumns;
        // The host is kept in the key although the address shows it: an
        // address whose name holds '@' and '/' reads with more than one host,
        // and the key's is the row's own.
        if (column != "name" && column != "path")
            columns.emplace_back(column);
    }
    return finished() ? columns : std::vector<std::string>();
}

std::string keyColumnsSelection(const std::vector<std::string> &columns)
{
    std::string selection;
    for (const std::string &column : columns)
        selection += ", " + quoted(column);
    return selection;
}

void readCookieKey(const SqliteStatement &row, int first, const std::vector<std::string> &columns, std::string &key)
{
    key.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int at = first + static_cast<int>(i);
        appendEntryKeyColumn(key, columns[i],
            row.columnIsNull(at) ? std::nullopt : std::optional<std::string_view>(row.columnTextView(at)));
    }
}

namespace {

// The condition of a statement on the rows of one cookie address (its host,
// name and path bound as ?1 to ?3) and on the key columns that `key` names,
// whose values are bound from ?4 on.
struct CookieMatch {
    std::string where;
    std::vector<EntryKeyColumn> key;
};

// None when the key cannot be read, or names other columns than the
// table's unique key (cookieKeyColumns): it names no row this store listed.
std::optional<CookieMatch> cookieMatch(
    const SqliteDatabase &db, std::string_view table, std::string_view hostColumn, std::string_view key)
{
    std::optional<std::vector<EntryKeyColumn>> keyColumns = parseEntryKey(key);
    if (!keyColumns)
        return std::nullopt;
    CookieMatch match { " WHERE " + std::string(hostColumn) + " = ?1 AND name = ?2 AND path = ?3",
        std::move(*keyColumns) };
    if (!match.key.empty()) {
        // A key names the columns of the store's own unique key, in its order,
        // so that it names one row; any other key is none this store listed.
        const std::vector<std::string> unique = cookieKeyColumns(db, table, hostColumn);
        if (unique.size() != match.key.size())
            return std::nullopt;
        for (std::size_t i = 0; i < match.key.size(); ++i) {
            if (match.key[i].column != unique[i])
                return std::nullopt;
            match.where += " AND " + quoted(unique[i]) + " IS ?" + std::to_string(i + 4);
        }
    }
    return match;
}

bool bindKey(SqliteStatement &statement, const CookieMatch &match)
{
    for (std::size_t i = 0; i < match.key.size(); ++i) {
        const std::optional<std::string> &value = match.key[i].value;
        const int at = static_cast<int>(i) + 4;
        if (!(value ? statement.bindText(at, *value) : statement.bindNull(at)))
            return false;
    }
    return true;
}

// Runs the statement again for one reading of the address; false when it fails.
bool runFor(SqliteStatement &statement, const CookieAddress &cookie, SqliteStatement::Step expected)
{
    return statement.reset() && statement.bindText(1, cookie.host) && statement.bindText(2, cookie.name)
        && statement.bindText(3, cookie.path) && statement.step() == expected;
}

} // namespace

bool holdsCookieRows(const SqliteDatabase &db, std::string_view table, std::string_view hostColumn,
    const std::vector<CookieAddress> &readings, std::string_view key)
{
    if (readings.empty() || !db.hasTable(table))
        return false;
    const std::optional<CookieMatch> match = cookieMatch(db, table, hostColumn, key);
    if (!match)
        return false;
    const SqliteDatabase::Cached query = db.cached("SELECT 1 FROM " + std::string(table) + match->where + " LIMIT 1");
    if (!query->isValid() || !bindKey(*query, *match))
        return false;
    for (const CookieAddress &cookie : readings) {
        if (runFor(*query, cookie, SqliteStatement::Step::Row))
            return true;
    }
    return false;
}

DeleteOutcome deleteCookieRows(const SqliteDatabase &db, std::string_view table, std::string_view hostColumn,
    const std::vector<CookieAddress> &readings, std::string_view key)
{
    if (readings.empty() || !db.hasTable(table))
        return DeleteOutcome::NotFound;
    const std::optional<CookieMatch> match = cookieMatch(db, table, hostColumn, key);
    if (!match)
        return DeleteOutcome::NotFound;
    SqliteTransaction transaction(db);
    if (!transaction.isActive())
        return DeleteOutcome::Failed;
    const SqliteDatabase::Cached remove = db.cached("DELETE FROM " + std::string(table) + match->where);
    if (!remove->isValid() || !bindKey(*remove, *match))
        return DeleteOutcome::Failed;
    std::int64_t removed = 0;
    for (const CookieAddress &cookie : readings) {
        if (!runFor(*remove, cookie, SqliteStatement::Step::Done))
            return DeleteOutcome::Failed; // rolled back
        removed += db.changes();
    }
    if (removed == 0)
        return DeleteOutcome::NotFound; // rolled back: nothing was written
    if (!transaction.commit())
        return DeleteOutcome::Failed;
    db.leaveWalOnClose(); // the change stays in the WAL: no checkpoint for each deletion
    return DeleteOutcome::Deleted;
}

} // namespace quillet::urlcache
