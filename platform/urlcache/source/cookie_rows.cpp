#include "cookie_rows.h"

#include <string>

namespace quillet::urlcache {

DeleteOutcome deleteCookieRows(const SqliteDatabase &db, std::string_view table, std::string_view hostColumn,
    const std::vector<CookieAddress> &readings)
{
    if (readings.empty() || !db.hasTable(table))
        return DeleteOutcome::NotFound;
    SqliteTransaction transaction(db);
    if (!transaction.isActive())
        return DeleteOutcome::Failed;
    const SqliteDatabase::Cached remove = db.cached("DELETE FROM " + std::string(table) + " WHERE "
        + std::string(hostColumn) + " = ?1 AND name = ?2 AND path = ?3");
    if (!remove->isValid())
        return DeleteOutcome::Failed;
    std::int64_t removed = 0;
    for (const CookieAddress &cookie : readings) {
        if (!remove->reset() || !remove->bindText(1, cookie.host) || !remove->bindText(2, cookie.name)
            || !remove->bindText(3, cookie.path) || remove->step() != SqliteStatement::Step::Done)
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
