/*
 * Checks that a snapshot of an SQLite database shows its committed state while another connection
 * still works on the original, and that the original stays byte for byte as it was. Each test
 * names a file in a fresh temporary folder, fills it through a Writer or with raw bytes, then
 * takes a snapshot and queries that instead of the file. SHA-256 digests taken before and after
 * the snapshot reveal any write to the original. The remaining tests cover damaged files and the
 * lifetime of the private copy.
 */
#include <quillet/host/own_home.h>
#include <urlcache/kit/home_context.h>
#include <urlcache/sqlite/sqlite_snapshot.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sys/time.h>

using quillet::urlcache::HomeContext;
using quillet::urlcache::SqliteSnapshot;
using quillet::urlcache::SqliteStatement;

namespace {

// A connection of "the browser", kept open while snapshots are taken.
class Writer {
public:
    explicit Writer(const std::string &path) { sqlite3_open(path.c_str(), &m_db); }
    ~Writer() { sqlite3_close(m_db); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    // A failed ASSERT_EQ returns from this function only, so the calling test carries on after a
    // statement that did not run.
    void run(const char *sql)
    {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

private:
    sqlite3 *m_db = nullptr;
};

// Gives -1 when the query yields no row, which cannot be mistaken for the 0 of an empty table.
std::int64_t rowCount(const SqliteSnapshot &snapshot)
{
    SqliteStatement count = snapshot.database().prepare("SELECT count(*) FROM t");
    return count.step() == SqliteStatement::Step::Row ? count.columnInt64(0) : -1;
}

// A file that cannot be opened gives an empty array, while an existing empty file still gives 32
// bytes, so isEmpty() on the result tells whether the file could be read.
QByteArray digestOf(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class SqliteSnapshotTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only the name is set here; the file does not exist until a test creates it, which the
        // test for a missing file relies on.
        path = m_dir.path().toStdString() + "/History";
    }
    QTemporaryDir m_dir;
    std::string path;
};

TEST_F(SqliteSnapshotTest, HotJournalIsRolledBackOnTheCopyOnly)
{
    Writer browser(path);
    browser.run("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1;"
                "CREATE TABLE t(x BLOB); INSERT INTO t VALUES (zeroblob(100));");
    // An open write transaction larger than the page cache spills into the
    // file, leaving a hot journal beside it: a plain copy would show torn data.
    browser.run("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                " INSERT INTO t SELECT zeroblob(4000) FROM n;");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path + "-journal")));
    const QByteArray before = digestOf(path);

    const auto snapshot = SqliteSnapshot::take(quillet::host::ownHome(), path).valueOr(nullptr);
    ASSERT_NE(snapshot, nullptr);
    // The one row was committed before BEGIN. Seeing up to 401 would mean that the 400 uncommitted
    // rows had leaked into the snapshot.
    EXPECT_EQ(rowCount(*snapshot), 1);
    EXPECT_EQ(digestOf(path), before);
    browser.run("COMMIT");
    EXPECT_EQ(rowCount(*snapshot), 1) << "a snapshot does not follow later changes";
}

TEST_F(SqliteSnapshotTest, WalContentIsSeenWithoutCheckpointingTheOriginal)
{
    Writer browser(path);
    // Without automatic checkpoints the table and its three rows stay in the -wal file. The Writer
    // has to remain open as well, because closing the last connection would checkpoint and delete
    // that file.
    browser.run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                "CREATE TABLE t(x); INSERT INTO t VALUES (1), (2), (3);");
    const QByteArray before = digestOf(path);
    const QByteArray walBefore = digestOf(path + "-wal");
    ASSERT_FALSE(walBefore.isEmpty());

    const auto snapshot = SqliteSnapshot::take(quillet::host::ownHome(), path).valueOr(nullptr);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(rowCount(*snapshot), 3);
    EXPECT_EQ(digestOf(path), before);
    EXPECT_EQ(digestOf(path + "-wal"), walBefore);
}

TEST_F(SqliteSnapshotTest, ExclusivelyLockedDatabaseStillReads)
{
    Writer browser(path);
    // In exclusive mode the lock is kept after the INSERT has committed, so a second connection
    // opened on the original would get SQLITE_BUSY.
    browser.run("PRAGMA locking_mode = EXCLUSIVE; CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    const auto snapshot = SqliteSnapshot::take(quillet::host::ownHome(), path).valueOr(nullptr);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(rowCount(*snapshot), 1);
}

TEST_F(SqliteSnapshotTest, MissingOrDamagedFilesGiveNoSnapshot)
{
    const auto missing = SqliteSnapshot::take(quillet::host::ownHome(), path);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.failure().message.empty());

    // The temporary stream is closed at the end of this statement, so all 8192 bytes are on disk
    // before the snapshot is taken.
    std::ofstream(path) << std::string(8192, 'x');
    EXPECT_FALSE(SqliteSnapshot::take(quillet::host::ownHome(), path));
}

// Sets both the access and the modification time. Call it after the last write, since writing
// again makes the file recent.
void makeOld(const std::string &path)
{
    const timeval old[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ::utimes(path.c_str(), old);
}

TEST_F(SqliteSnapshotTest, RecentlyWrittenDamageFailsTheCheckOldFilesAreOnlyOpened)
{
    {
        Writer browser(path);
        browser.run("CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                    " INSERT INTO t SELECT printf('row %d', i) FROM n;");
    }
    // Scribble over the middle of the third page: a b-tree page of the table.
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // With pages of 4096 bytes the third page covers bytes 8192 to 12287; writing 2000 bytes
        // from 8292 ends at 10291, inside that page, and leaves the database header intact.
        file.seekp(2 * 4096 + 100);
        file << std::string(2000, '\x7f');
    }
    EXPECT_EQ(SqliteSnapshot::take(quillet::host::ownHome(), path, "t").valueOr(nullptr), nullptr)
        << "written just now: checked";

    // Standing still for long, it cannot have been torn by the copy: opened,
    // and a reader meets the damage where it lies.
    makeOld(path);
    EXPECT_NE(SqliteSnapshot::take(quillet::host::ownHome(), path, "t").valueOr(nullptr), nullptr);

    std::ofstream(path) << std::string(8192, 'x');
    // Rewriting the file renewed its modification time, so it is aged again to reach the branch
    // for old files.
    makeOld(path);
    EXPECT_EQ(SqliteSnapshot::take(quillet::host::ownHome(), path, "t").valueOr(nullptr), nullptr)
        << "not a database at all";
}

TEST_F(SqliteSnapshotTest, CopyIsRemovedWithTheSnapshot)
{
    {
        Writer browser(path);
        browser.run("CREATE TABLE t(x);");
    }
    // Declared outside the block so that the name outlives the snapshot and the file can be looked
    // for afterwards.
    std::string copyPath;
    {
        const auto snapshot = SqliteSnapshot::take(quillet::host::ownHome(), path).valueOr(nullptr);
        ASSERT_NE(snapshot, nullptr);
        copyPath = snapshot->database().path();
        EXPECT_NE(copyPath, path);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(copyPath)));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(copyPath)));
}

} // namespace
