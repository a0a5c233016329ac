// A store database kept open across a series of deletions: it closes by
// itself once idle, and a file replaced or a journal file planted between two
// uses, its own or an attached database's, is never written through the old
// connection.

#include <quillet/host/own_home.h>
#include <urlcache/kit/home_context.h>
#include <urlcache/sqlite/kept_database.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using quillet::urlcache::HomeContext;
using quillet::urlcache::KeptDatabase;

namespace {

using namespace std::chrono_literals;

// A database with one table `t` holding the rows `values`.
void writeDatabase(const std::string &path, const char *values)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ") + values + ";";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::string rowsOf(KeptDatabase &kept)
{
    const KeptDatabase::Use db = kept.use();
    if (!db)
        return "(not opened)";
    return db->queryText("SELECT group_concat(x, ',') FROM (SELECT x FROM t ORDER BY x)").value_or("");
}

class KeptDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeDatabase(path, "('a'), ('b')");
    }

    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/Cookies";
};

TEST_F(KeptDatabaseTest, ClosesByItselfOnceIdleAndOpensAgainWhenUsed)
{
    KeptDatabase kept(quillet::host::ownHome(), path, 50ms);
    EXPECT_FALSE(kept.isOpen()) << "nothing is opened before the first use";
    EXPECT_EQ(rowsOf(kept), "a,b");
    EXPECT_TRUE(kept.isOpen()) << "kept for the next deletion of the series";
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (kept.isOpen() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(kept.isOpen()) << "closed after the idle time";
    EXPECT_EQ(rowsOf(kept), "a,b");
    kept.close();
    EXPECT_FALSE(kept.isOpen());
}

TEST_F(KeptDatabaseTest, FileReplacedBetweenTwoUsesIsOpenedAfresh)
{
    KeptDatabase kept(quillet::host::ownHome(), path, 1h);
    {
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute("DELETE FROM t WHERE x = 'a'"));
    }
    // Another file takes the name (a browser that rebuilt its database).
    const std::string other = path + ".new";
    writeDatabase(other, "('c'), ('d')");
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    {
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute("DELETE FROM t WHERE x = 'c'"));
    }
    EXPECT_EQ(rowsOf(kept), "d") << "the change went into the file now at the path";
}

TEST_F(KeptDatabaseTest, JournalThatIsNoRegularFileStopsTheNextUse)
{
    KeptDatabase kept(quillet::host::ownHome(), path, 1h);
    EXPECT_EQ(rowsOf(kept), "a,b");
    for (const char *suffix : { "-journal", "-wal" }) {
        const std::string planted = path + suffix;
        ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0) << suffix;
        EXPECT_EQ(rowsOf(kept), "(not opened)") << suffix;
        EXPECT_FALSE(kept.isOpen()) << suffix;
        ::unlink(planted.c_str());
    }
    EXPECT_EQ(rowsOf(kept), "a,b");
}

// What a kept connection remembers (statements, the schema, whatever a source
// keeps for its generation) holds only while no one else changes the file.
TEST_F(KeptDatabaseTest, ChangeByAnotherProgramOpensAfresh)
{
    KeptDatabase kept(quillet::host::ownHome(), path, 1h);
    std::uint64_t first = 0;
    {
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db);
        first = db.generation();
        EXPECT_FALSE(db->hasTable("u"));
    }
    {
        const KeptDatabase::Use db = kept.use();
        EXPECT_EQ(db.generation(), first) << "nothing changed: the same connection";
        ASSERT_TRUE(db->execute("INSERT INTO t VALUES ('own')"));
    }
    EXPECT_EQ(kept.use().generation(), first) << "its own changes keep it";

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "CREATE TABLE u (y TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const KeptDatabase::Use db = kept.use();
    EXPECT_NE(db.generation(), first);
    EXPECT_TRUE(db->hasTable("u")) << "the schema is read again";
}

// A statement the connection keeps ends its read when its handle goes: the
// kept connection holds no lock between deletions, so the browser (or anyone)
// can write meanwhile.
TEST_F(KeptDatabaseTest, KeptStatementLeavesNoReadOpen)
{
    KeptDatabase kept(quillet::host::ownHome(), path, 1h);
    {
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db);
        const auto query = db->cached("SELECT x FROM t ORDER BY x");
        ASSERT_EQ(query->step(), quillet::urlcache::SqliteStatement::Step::Row); // one row of two read
    }
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES ('c')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(rowsOf(kept), "a,b,c");
}

TEST_F(KeptDatabaseTest, MissingFileIsNotCreated)
{
    ASSERT_EQ(::unlink(path.c_str()), 0);
    KeptDatabase kept(quillet::host::ownHome(), path, 1h);
    EXPECT_EQ(rowsOf(kept), "(not opened)");
    struct stat st { };
    EXPECT_NE(::stat(path.c_str(), &st), 0);
}

// A batch: the uses that follow share one transaction, each change in a
// savepoint of its own; a change that fails undoes only itself, the batch
// commits as one, and the idle time does not close it meanwhile.
TEST_F(KeptDatabaseTest, BatchCommitsItsChangesTogetherAndAFailedOneAlone)
{
    KeptDatabase kept(quillet::host::ownHome(), path, 10ms);
    {
        KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db.beginBatch());
    }
    for (const char *value : { "'a'", "'b'" }) {
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db);
        quillet::urlcache::SqliteTransaction change(*db);
        ASSERT_TRUE(change.isActive());
        ASSERT_TRUE(db->execute((std::string("DELETE FROM t WHERE x = ") + value).c_str()));
        if (std::string(value) == "'a'") {
            EXPECT_TRUE(change.commit());
        } // 'b': not committed, undone alone
        std::this_thread::sleep_for(30ms); // longer than the idle time
    }
    EXPECT_TRUE(kept.isOpen()) << "not closed while its batch is open";
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 0);
    EXPECT_NE(sqlite3_exec(other, "INSERT INTO t VALUES ('x')", nullptr, nullptr, nullptr), SQLITE_OK)
        << "the batch holds the write lock";
    EXPECT_TRUE(kept.endBatch());
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES ('c')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(rowsOf(kept), "b,c");
}

// A file replaced while a batch is open: the batch is lost, nothing of it is
// committed anywhere, and no use of it reaches the new file.
TEST_F(KeptDatabaseTest, BatchWhoseFileIsReplacedIsLostWhole)
{
    const std::string oldFile = path + ".old";
    ASSERT_EQ(::link(path.c_str(), oldFile.c_str()), 0);
    KeptDatabase kept(quillet::host::ownHome(), path, 1h);
    {
        KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db.beginBatch());
    }
    {
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db);
        quillet::urlcache::SqliteTransaction change(*db);
        ASSERT_TRUE(db->execute("DELETE FROM t WHERE x = 'a'"));
        ASSERT_TRUE(change.commit());
    }
    const std::string other = path + ".new";
    writeDatabase(other, "('c'), ('d')");
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    {
        // The rest of the batch still writes the file it began with, never the new one.
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db);
        quillet::urlcache::SqliteTransaction change(*db);
        ASSERT_TRUE(db->execute("DELETE FROM t WHERE x = 'b'"));
        ASSERT_TRUE(change.commit());
    }
    EXPECT_FALSE(kept.endBatch()) << "found replaced before the commit";
    EXPECT_EQ(rowsOf(kept), "c,d") << "the new file untouched";
    KeptDatabase old(quillet::host::ownHome(), oldFile, 1h);
    EXPECT_EQ(rowsOf(old), "a,b") << "the batch's change undone in the old file";
}

// A database attached to the kept connection is checked at every use as the
// kept file is: replaced, gone, given a journal file that is no regular file,
// or changed by another program, it has the next use open the connection
// afresh, without it; attaching it again checks it in full.
TEST_F(KeptDatabaseTest, AttachedDatabaseIsCheckedAtEveryUseAsTheKeptFileIs)
{
    const std::string attached = dir.path().toStdString() + "/favicons";
    const auto sideRows = [](const KeptDatabase::Use &db) {
        return db->queryText("SELECT group_concat(x, ',') FROM (SELECT x FROM side.t ORDER BY x)").value_or("");
    };
    struct Case {
        const char *name;
        void (*meanwhile)(const std::string &file);
        bool afresh; // the next use is a new connection
        const char *rowsAfter; // in the attached file once attached again; none: it is refused
    };
    const Case cases[] = {
        { "untouched", [](const std::string &) {}, false, "s" },
        { "replaced",
            [](const std::string &file) {
                writeDatabase(file + ".new", "('r')");
                ASSERT_EQ(::rename((file + ".new").c_str(), file.c_str()), 0);
            },
            true, "r" },
        { "gone", [](const std::string &file) { ASSERT_EQ(::unlink(file.c_str()), 0); }, true, nullptr },
        { "journal_planted", [](const std::string &file) { ASSERT_EQ(::mkfifo((file + "-journal").c_str(), 0600), 0); },
            true, nullptr },
        { "changed_by_another_program",
            [](const std::string &file) {
                sqlite3 *other = nullptr;
                ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
                EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES ('o')", nullptr, nullptr, nullptr), SQLITE_OK);
                sqlite3_close(other);
            },
            true, "o,s" },
    };
    for (const Case &c : cases) {
        ::unlink((attached + "-journal").c_str());
        ::unlink(attached.c_str());
        writeDatabase(attached, "('s')");
        KeptDatabase kept(quillet::host::ownHome(), path, 1h);
        std::uint64_t first = 0;
        {
            const KeptDatabase::Use db = kept.use();
            ASSERT_TRUE(db) << c.name;
            ASSERT_TRUE(db.attach(attached, "side")) << c.name;
            EXPECT_EQ(sideRows(db), "s") << c.name;
            first = db.generation();
        }
        c.meanwhile(attached);
        const KeptDatabase::Use db = kept.use();
        ASSERT_TRUE(db) << c.name << ": the kept file itself is as it was";
        EXPECT_EQ(db.generation() != first, c.afresh) << c.name;
        EXPECT_EQ(db->queryText("SELECT count(*) FROM pragma_database_list WHERE name = 'side'").value_or(""),
            c.afresh ? "0" : "1")
            << c.name;
        EXPECT_EQ(db.attach(attached, "side"), c.rowsAfter != nullptr) << c.name;
        if (c.rowsAfter != nullptr) {
            EXPECT_EQ(sideRows(db), c.rowsAfter) << c.name;
        }
        EXPECT_EQ(db->queryText("SELECT group_concat(x, ',') FROM t").value_or(""), "a,b") << c.name;
    }
}

} // namespace
