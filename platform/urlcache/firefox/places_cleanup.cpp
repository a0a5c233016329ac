#include "places_cleanup.h"

#include "places_url_hash.h"

#include <algorithm>
#include <vector>

namespace quillet::urlcache::firefox {

namespace {

bool runOne(const SqliteDatabase &db, const std::string &sql)
{
    const SqliteDatabase::Cached statement = db.cached(sql);
    return statement->isValid() && statement->step() == SqliteStatement::Step::Done;
}

bool schemaHasTable(const SqliteDatabase &db, const std::string &schema, std::string_view table)
{
    const SqliteDatabase::Cached statement
        = db.cached("SELECT 1 FROM " + schema + ".sqlite_master WHERE type = 'table' AND name = ?1");
    return statement->isValid() && statement->bindText(1, table) && statement->step() == SqliteStatement::Step::Row;
}

// Whether `table` (with its schema) has a row. A removal never adds one to
// the tables it cleans, so one that is empty while the connection's schema
// stands needs no cleaning.
bool hasRows(const SqliteDatabase &db, const std::string &table)
{
    const SqliteDatabase::Cached query = db.cached("SELECT 1 FROM " + table + " LIMIT 1");
    return query->isValid() && query->step() == SqliteStatement::Step::Row;
}

// The statements of one removal, each only for tables this database has
// (older and newer Firefox versions differ) and that hold anything.
std::vector<std::string> cleanupStatements(const SqliteDatabase &db, bool favicons)
{
    const std::string pages = "SELECT id FROM temp.quillet_pages";
    const std::string removed = "SELECT id FROM temp.quillet_pages WHERE NOT kept";
    std::vector<std::string> sql;
    if (db.hasTable("moz_historyvisits_extra") && hasRows(db, "moz_historyvisits_extra"))
        sql.push_back("DELETE FROM moz_historyvisits_extra WHERE visit_id IN"
                      " (SELECT id FROM moz_historyvisits WHERE place_id IN ("
            + pages + "))");
    sql.push_back("DELETE FROM moz_historyvisits WHERE place_id IN (" + pages + ")");

    const std::vector<std::string> placeColumns = db.columnNames("moz_places");
    std::string clear = "UPDATE moz_places SET visit_count = 0, last_visit_date = NULL";
    for (const char *recalc : { "recalc_frecency", "recalc_alt_frecency" }) {
        if (hasColumn(placeColumns, recalc))
            clear += std::string(", ") + recalc + " = 1";
    }
    sql.push_back(clear + " WHERE id IN (SELECT id FROM temp.quillet_pages WHERE kept)");

    for (const char *table :
        { "moz_annos", "moz_inputhistory", "moz_places_extra", "moz_newtab_shortcuts_interaction" }) {
        if (db.hasTable(table) && hasRows(db, table))
            sql.push_back(std::string("DELETE FROM ") + table + " WHERE place_id IN (" + removed + ")");
    }
    if (db.hasTable("moz_places_metadata") && hasRows(db, "moz_places_metadata")) {
        sql.push_back("DELETE FROM moz_places_metadata WHERE place_id IN (" + removed + ")");
        // Other pages' metadata stays; it only forgets where it came from.
        sql.push_back(
            "UPDATE moz_places_metadata SET referrer_place_id = NULL WHERE referrer_place_id IN (" + removed + ")");
    }
    sql.push_back("DELETE FROM moz_places WHERE id IN (" + removed + ")");

    if (db.hasTable("moz_origins") && hasColumn(placeColumns, "origin_id")) {
        sql.push_back("DELETE FROM moz_origins WHERE id IN (SELECT origin_id FROM temp.quillet_pages)"
                      " AND NOT EXISTS (SELECT 1 FROM moz_places p WHERE p.origin_id = moz_origins.id)");
        const std::vector<std::string> originColumns = db.columnNames("moz_origins");
        std::string recalc;
        for (const char *column : { "recalc_frecency", "recalc_alt_frecency" }) {
            if (hasColumn(originColumns, column))
                recalc += std::string(recalc.empty() ? "" : ", ") + column + " = 1";
        }
        if (!recalc.empty())
            sql.push_back(
                "UPDATE moz_origins SET " + recalc + " WHERE id IN (SELECT origin_id FROM temp.quillet_pages)");
    }

    if (favicons && schemaHasTable(db, kFaviconsSchema, "moz_pages_w_icons")
        && hasRows(db, std::string(kFaviconsSchema) + ".moz_pages_w_icons")) {
        // Pages are found by their address's hash, the indexed column, and
        // then by the address itself.
        std::string removedPages = "page_url IN (SELECT url FROM temp.quillet_pages WHERE NOT kept)";
        if (hasColumn(placeColumns, "url_hash"))
            removedPages
                = "page_url_hash IN (SELECT url_hash FROM temp.quillet_pages WHERE NOT kept) AND " + removedPages;
        if (schemaHasTable(db, kFaviconsSchema, "moz_icons_to_pages"))
            sql.push_back("DELETE FROM " + std::string(kFaviconsSchema)
                + ".moz_icons_to_pages WHERE page_id IN (SELECT id FROM " + kFaviconsSchema
                + ".moz_pages_w_icons WHERE " + removedPages + ")");
        sql.push_back("DELETE FROM " + std::string(kFaviconsSchema) + ".moz_pages_w_icons WHERE " + removedPages);
    }
    return sql;
}

// SQL that is true for a page something other than history refers to.
std::string keptCondition(const SqliteDatabase &db)
{
    std::string kept = "0";
    if (hasColumn(db.columnNames("moz_places"), "foreign_count"))
        kept += " OR p.foreign_count > 0";
    // foreign_count is Firefox's own bookkeeping; the references themselves
    // are checked too, so that no bookmark loses its page.
    if (db.hasTable("moz_bookmarks"))
        kept += " OR EXISTS (SELECT 1 FROM moz_bookmarks b WHERE b.fk = p.id)";
    if (db.hasTable("moz_keywords"))
        kept += " OR EXISTS (SELECT 1 FROM moz_keywords k WHERE k.place_id = p.id)";
    return kept;
}

// The hashes to look `url` up by: none when the database has no hash column
// (then the address alone finds it, by reading every page).
std::vector<std::int64_t> lookupHashes(const SqliteDatabase &db, std::string_view url)
{
    return hasColumn(db.columnNames("moz_places"), "url_hash") ? placesUrlHashes(url) : std::vector<std::int64_t>();
}

// SQL true for the page `p` whose address is ?1. Firefox indexes the
// address's hash, not the address, so the hashes (?2, and ?3 when there are
// two) come first.
std::string pageOfAddressSql(std::size_t hashCount)
{
    if (hashCount == 0)
        return "p.url = ?1";
    std::string sql = "p.url_hash IN (";
    for (std::size_t i = 0; i < hashCount; ++i)
        sql += (i == 0 ? "?" : ", ?") + std::to_string(i + 2);
    return sql + ") AND p.url = ?1";
}

// The connection's statement for `sql`, in which ?1 is the address and ?2...
// its hashes, with them bound; not valid when they cannot be.
SqliteDatabase::Cached statementForAddress(
    const SqliteDatabase &db, const std::string &sql, std::string_view url, const std::vector<std::int64_t> &hashes)
{
    SqliteDatabase::Cached statement = db.cached(sql);
    bool bound = statement->isValid() && statement->bindText(1, url);
    for (std::size_t i = 0; bound && i < hashes.size(); ++i)
        bound = statement->bindInt64(static_cast<int>(i + 2), hashes[i]);
    if (!bound)
        statement->clearBindings(); // an unbound address matches no page
    return statement;
}

} // namespace

bool hasVisitedPage(const SqliteDatabase &places, std::string_view url)
{
    const std::vector<std::int64_t> hashes = lookupHashes(places, url);
    const SqliteDatabase::Cached query = statementForAddress(places,
        "SELECT 1 FROM moz_places p WHERE " + pageOfAddressSql(hashes.size()) + " AND " + kVisitedPageSql + " LIMIT 1",
        url, hashes);
    return query->isValid() && query->step() == SqliteStatement::Step::Row;
}

PlacesRemoval planPlacesRemoval(const SqliteDatabase &places, bool faviconsAttached)
{
    PlacesRemoval removal;
    if (!places.hasTable("moz_places") || !places.hasTable("moz_historyvisits"))
        return removal;
    const std::vector<std::string> placeColumns = places.columnNames("moz_places");
    removal.possible = true;
    removal.hasHashes = hasColumn(placeColumns, "url_hash");
    const bool hasOrigins = hasColumn(placeColumns, "origin_id");
    removal.collect = "INSERT INTO temp.quillet_pages (id, url, url_hash, origin_id, kept) SELECT p.id, p.url, "
        + std::string(removal.hasHashes ? "p.url_hash" : "NULL") + ", "
        + std::string(hasOrigins ? "p.origin_id" : "NULL") + ", (" + keptCondition(places)
        + ") FROM moz_places p WHERE " + kVisitedPageSql + " AND ";
    removal.statements = cleanupStatements(places, faviconsAttached);
    return removal;
}

PlacesCleanup removePageVisits(const SqliteDatabase &places, std::string_view url, bool faviconsAttached)
{
    return removePageVisits(places, url, planPlacesRemoval(places, faviconsAttached));
}

PlacesCleanup removePageVisits(const SqliteDatabase &places, std::string_view url, const PlacesRemoval &removal)
{
    if (!removal.possible)
        return PlacesCleanup::NothingToRemove;
    if (!runOne(places,
            "CREATE TEMP TABLE IF NOT EXISTS quillet_pages"
            " (id INTEGER PRIMARY KEY, url TEXT, url_hash INTEGER, origin_id INTEGER, kept INTEGER)")
        || !runOne(places, "DELETE FROM temp.quillet_pages"))
        return PlacesCleanup::Failed;
    SqliteTransaction transaction(places);
    if (!transaction.isActive())
        return PlacesCleanup::Failed;
    const std::vector<std::int64_t> hashes = removal.hasHashes ? placesUrlHashes(url) : std::vector<std::int64_t>();
    {
        const SqliteDatabase::Cached collect
            = statementForAddress(places, removal.collect + pageOfAddressSql(hashes.size()), url, hashes);
        if (collect->step() != SqliteStatement::Step::Done)
            return PlacesCleanup::Failed;
    }
    if (places.changes() == 0)
        return PlacesCleanup::NothingToRemove;
    for (const std::string &sql : removal.statements) {
        if (!runOne(places, sql))
            return PlacesCleanup::Failed;
    }
    if (!transaction.commit())
        return PlacesCleanup::Failed;
    runOne(places, "DELETE FROM temp.quillet_pages");
    return PlacesCleanup::Removed;
}

} // namespace quillet::urlcache::firefox
