#include "profile_database.h"

#include <sys/stat.h>

namespace quillet::urlcache::firefox {

namespace {

// Firefox itself waits this long for its own databases; a closed Firefox
// leaves nothing holding a lock, so this only covers a racing start.
constexpr int kBusyTimeoutMs = 2000;

} // namespace

bool isRegularFile(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<SqliteDatabase> openProfileDatabaseForChange(const std::string &path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    std::optional<SqliteDatabase> database = SqliteDatabase::open(path, SqliteDatabase::Mode::ReadWrite);
    if (database)
        database->setBusyTimeout(kBusyTimeoutMs);
    return database;
}

} // namespace quillet::urlcache::firefox
