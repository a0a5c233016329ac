#pragma once
// A browser's SQLite file kept open across a series of deletions. Opening the
// file and reading its schema costs more than deleting one row, so the
// connection of one deletion serves the next one that follows closely. It is
// closed after a short idle time (or when asked, as when a walk begins), so
// nothing of ours stays open on a browser's database while the user does
// something else; between deletions it holds no lock.
//
// Every use checks again what opening checked that can change cheaply: the
// path still leads to the file that was opened (a database replaced meanwhile
// is opened afresh) and the journal files beside it are absent or the regular
// files checked before (a new one is checked in full); the same for each
// database attached to the connection. A database that
// another program changed since the last use is opened afresh too, so what a
// connection remembers (its prepared statements, the schema it read, whatever
// a caller keeps for the connection's generation) never outlives a change made
// by someone else. Whether the browser runs is the caller's question, asked
// before each use.

#include "sqlite_database.h"
#include <urlcache/kit/home_context.h>

#include <sys/types.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillet::urlcache {

class KeptDatabase {
public:
    static constexpr std::chrono::milliseconds kIdleClose { 500 };

    KeptDatabase(HomeContext home, std::string path, std::chrono::milliseconds idleClose = kIdleClose);
    KeptDatabase(const KeptDatabase &) = delete;
    KeptDatabase &operator=(const KeptDatabase &) = delete;
    ~KeptDatabase();

    // The open database for one deletion; no other use of it meanwhile.
    class Use {
    public:
        Use(Use &&) noexcept = default;
        Use &operator=(Use &&) = delete;
        ~Use();
        explicit operator bool() const { return m_database != nullptr; }
        SqliteDatabase &operator*() const { return *m_database; }
        SqliteDatabase *operator->() const { return m_database; }
        // Which opening of the file this connection is: it changes whenever
        // the file is opened afresh, so what a caller worked out from the
        // database is kept with the generation it came from.
        std::uint64_t generation() const { return m_owner->m_generation; }
        // Begins the transaction of a batch (BEGIN IMMEDIATE): the uses that
        // follow share it, each change in a savepoint of its own, until
        // KeptDatabase::endBatch(). Meanwhile the connection is neither closed
        // when idle nor opened afresh, nor checked again until the commit: a
        // file replaced meanwhile loses the whole batch then, and a batch
        // whose connection was closed gets no database for the rest of it.
        // False when the transaction cannot begin.
        bool beginBatch();
        // Attaches the database file at `path` to the connection as `schema`,
        // checked as the kept file is (attachStoreDatabaseForChange()); from
        // then on every use checks it as it checks the kept file: still the
        // file that was attached, its journal files as safe, unchanged by
        // anyone else, or else the connection is opened afresh. True when it
        // is attached, now or by an earlier use of this connection. Only
        // between transactions: a batch attaches before it begins.
        bool attach(const std::string &path, std::string_view schema) const;

    private:
        friend class KeptDatabase;
        Use(KeptDatabase &owner, std::unique_lock<std::mutex> guard);

        KeptDatabase *m_owner;
        std::unique_lock<std::mutex> m_guard;
        SqliteDatabase *m_database = nullptr;
    };

    // Opened for a change as openStoreDatabaseForChange() opens it, or the
    // connection kept from the use before; empty when it cannot be opened.
    Use use();
    // Which opening of the file the connection is (as Use::generation());
    // read it only while holding a Use.
    std::uint64_t generation() const { return m_generation; }
    // Commits the batch's transaction. False when nothing of it could be
    // committed: the commit failed (it is rolled back), or the batch was lost.
    bool endBatch();
    // Closes the connection now, if one is open (a batch open on it is lost).
    void close();
    bool isOpen() const;

private:
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId &) const = default;
    };
    // A database file of the connection, the kept one or one attached to it,
    // as it was when it was opened.
    struct OpenedFile {
        std::string path;
        std::string schema; // "main" for the kept file
        FileId file; // what the path led to
        std::string realPath; // where its journal files are
        std::array<FileId, 3> journalFiles {}; // those checked in full, by suffix; zero: none
        std::optional<std::int64_t> dataVersion; // at the last use: others' changes move it
    };

    // Records a file the connection has just opened; false when it is gone already.
    bool addOpenedFile(const std::string &path, std::string_view schema);
    bool stillValid();
    // Whether another program changed a file of the connection since the last use.
    bool changedByOthers() const;
    void rememberDataVersions();
    // Whether each journal file beside the file is absent, or a regular
    // file we may reach: checked in full when it is new, by its identity after.
    bool journalFilesStillSafe(OpenedFile &opened);
    void closeWhenIdle();

    const HomeContext m_home;
    const std::string m_path;
    const std::chrono::milliseconds m_idleClose;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<SqliteDatabase> m_database;
    std::vector<OpenedFile> m_files; // the kept file first, then those attached
    std::uint64_t m_generation = 0;
    bool m_justOpened = false; // the closer must be told when the use ends
    enum class Batch { None, Open, Lost };
    Batch m_batch = Batch::None;
    std::chrono::steady_clock::time_point m_lastUse {};
    bool m_stopping = false;
    std::thread m_closer; // started with the first connection
};

} // namespace quillet::urlcache
