// A browser's database opened for a change is written only in the folder that
// was checked when it was opened: a folder renamed away and replaced by
// another one afterwards (or by a link, as a hostile home's owner would) never
// receives the change or its journal files.

#include <quillet/host/own_home.h>
#include <urlcache/kit/home_context.h>
#include <urlcache/sqlite/store_database.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

using quillet::urlcache::HomeContext;
using quillet::urlcache::openStoreDatabaseForChange;

namespace {

// Closing the only connection removes the journal files in both modes, so a test starts with the
// database file alone. A database set to WAL keeps that mode in its header, and a later connection
// uses it without asking.
void writeDatabase(const std::string &path, const char *journalMode)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("PRAGMA journal_mode = ") + journalMode
        + "; CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('a'), ('b');";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The inner ORDER BY fixes the order, so two rows give "a,b". A database that cannot be opened and
// a table without rows both give an empty string. The handle is closed even when opening failed,
// because SQLite usually allocates one in that case too.
std::string rowsOf(const std::string &path)
{
    sqlite3 *db = nullptr;
    std::string rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT group_concat(x, ',') FROM (SELECT x FROM t ORDER BY x)", -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
            rows = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Covers both modes: -journal belongs to the rollback journal, -wal and -shm to WAL.
bool hasJournalFile(const std::string &database)
{
    for (const char *suffix : { "-wal", "-journal", "-shm" }) {
        if (std::filesystem::exists(database + suffix))
            return true;
    }
    return false;
}

struct SwapCase {
    const char *name;
    const char *journalMode;
    bool replaceWithLink; // the folder's name then leads to another folder by a link
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SwapCase; without it a failing case would be printed as raw bytes.
void PrintTo(const SwapCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenedDatabaseFolder : public ::testing::TestWithParam<SwapCase> { };

TEST_P(OpenedDatabaseFolder, ChangesLandOnlyInTheFolderThatWasChecked)
{
    const SwapCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    const std::string profile = base + "/Default";
    const std::string moved = base + "/Default.moved";
    const std::string other = base + "/other";
    ASSERT_EQ(::mkdir(profile.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    // Both databases start with the same rows, so a difference at the end tells which of them took
    // the change.
    writeDatabase(profile + "/Cookies", c.journalMode);
    writeDatabase(other + "/Cookies", c.journalMode);

    std::optional<quillet::urlcache::SqliteDatabase> database
        = openStoreDatabaseForChange(quillet::host::ownHome(), profile + "/Cookies");
    ASSERT_TRUE(database.has_value());

    // The profile goes away under its name; another folder takes the name.
    ASSERT_EQ(std::rename(profile.c_str(), moved.c_str()), 0);
    // With a link, the other folder keeps its own name and the profile's name leads to it;
    // otherwise the folder itself is renamed. In both cases the path that was opened now reaches
    // the second database.
    if (c.replaceWithLink)
        ASSERT_EQ(::symlink(other.c_str(), profile.c_str()), 0);
    else
        ASSERT_EQ(std::rename(other.c_str(), profile.c_str()), 0);
    // After the plain rename nothing is left under the name in other, so the folder has to be
    // looked up as profile.
    const std::string swappedIn = c.replaceWithLink ? other : profile;

    // Looked at in the middle of the transaction, while its journal is there.
    ASSERT_TRUE(database->execute("BEGIN IMMEDIATE; DELETE FROM t WHERE x = 'a'"));
    EXPECT_TRUE(hasJournalFile(moved + "/Cookies")) << "the journal is in the folder the connection was opened in";
    EXPECT_FALSE(hasJournalFile(swappedIn + "/Cookies")) << "nothing of the connection is in the swapped-in folder";
    ASSERT_TRUE(database->execute("COMMIT"));
    // The connection is given up before rowsOf opens the files anew, so the result is what reached
    // the disk and not what this connection still held.
    database.reset();

    EXPECT_EQ(rowsOf(moved + "/Cookies"), "b") << "the change is in the database that was opened";
    EXPECT_EQ(rowsOf(swappedIn + "/Cookies"), "a,b") << "the database swapped in is untouched";
}

// Pairs each journal mode with each kind of swap. The lambda supplies the test names, which
// GoogleTest requires to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Swaps, OpenedDatabaseFolder,
    ::testing::Values(SwapCase { "rollback_folder_renamed", "delete", false },
        SwapCase { "rollback_folder_linked", "delete", true }, SwapCase { "wal_folder_renamed", "wal", false },
        SwapCase { "wal_folder_linked", "wal", true }),
    [](const ::testing::TestParamInfo<SwapCase> &param) { return std::string(param.param.name); });

TEST(OpenedDatabase, JournalFileThatIsALinkIsNeverOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString() + "/Cookies";
    const std::string target = dir.path().toStdString() + "/elsewhere";
    writeDatabase(path, "delete");
    // The link dangles, since nothing has been created at the target. Opening the journal through
    // it with permission to create would make that file appear, which the check below would
    // notice.
    ASSERT_EQ(::symlink(target.c_str(), (path + "-journal").c_str()), 0);
    EXPECT_FALSE(openStoreDatabaseForChange(quillet::host::ownHome(), path).has_value());
    EXPECT_FALSE(std::filesystem::exists(target)) << "nothing is created through the link";
    // Refusing to open must also leave the database as it was, still readable with both rows.
    EXPECT_EQ(rowsOf(path), "a,b");
}

} // namespace
