#include "kept_database.h"

#include "store_database.h"

#include <urlcache/kit/paths.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace quillet::urlcache {

namespace {

std::optional<struct stat> statOf(const std::string &path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

} // namespace

KeptDatabase::KeptDatabase(HomeContext home, std::string path, std::chrono::milliseconds idleClose)
    : m_home(std::move(home))
    , m_path(std::move(path))
    , m_idleClose(idleClose)
{
}

KeptDatabase::~KeptDatabase()
{
    {
        const std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_closer.joinable())
        m_closer.join();
}

KeptDatabase::Use::Use(KeptDatabase &owner, std::unique_lock<std::mutex> guard)
    : m_owner(&owner)
    , m_guard(std::move(guard))
    , m_database(owner.m_database ? &*owner.m_database : nullptr)
{
}

KeptDatabase::Use::~Use()
{
    if (!m_guard.owns_lock())
        return; // moved from
    m_owner->m_lastUse = std::chrono::steady_clock::now();
    // The closer waits without end only while nothing is open; otherwise it
    // wakes when the idle time of an older use would be over, and waits again.
    const bool wake = std::exchange(m_owner->m_justOpened, false);
    m_guard.unlock();
    if (wake)
        m_owner->m_wake.notify_all();
}

KeptDatabase::Use KeptDatabase::use()
{
    std::unique_lock guard(m_lock);
    if (m_batch != Batch::None) {
        // The batch holds the write lock, so no one else changes the file,
        // and its connection writes the file it opened, whatever the path
        // leads to meanwhile; that the path still leads to it is checked
        // once more before the commit.
        if (!m_database)
            m_batch = Batch::Lost;
        return Use(*this, std::move(guard));
    }
    if (m_database && (!stillValid() || changedByOthers()))
        m_database.reset();
    if (!m_database) {
        m_files.clear();
        m_database = openStoreDatabaseForChange(m_home, m_path);
        if (m_database && addOpenedFile(m_path, "main")) {
            ++m_generation;
            m_justOpened = true;
            m_database->rememberSchema();
            // Scratch tables and the journals of savepoints stay in memory:
            // in files they would be written again for every deletion.
            m_database->execute("PRAGMA temp_store = MEMORY");
            // A batch's transaction changes many pages: held in memory until
            // its commit instead of spilling into the journal on the way.
            m_database->execute("PRAGMA cache_size = -32768");
            if (!m_closer.joinable())
                m_closer = std::thread([this] { closeWhenIdle(); });
        } else {
            m_database.reset();
        }
    }
    if (m_database)
        rememberDataVersions();
    return Use(*this, std::move(guard));
}

bool KeptDatabase::Use::beginBatch()
{
    if (m_database == nullptr || m_owner->m_batch != Batch::None || !m_database->execute("BEGIN IMMEDIATE"))
        return false;
    m_owner->m_batch = Batch::Open;
    return true;
}

bool KeptDatabase::Use::attach(const std::string &path, std::string_view schema) const
{
    if (m_database == nullptr)
        return false;
    KeptDatabase &owner = *m_owner;
    // Checked again by the use() that handed this connection out.
    const bool attached = std::any_of(owner.m_files.begin(), owner.m_files.end(),
        [&](const OpenedFile &opened) { return opened.schema == schema && opened.path == path; });
    if (attached)
        return true;
    if (owner.m_batch != Batch::None || !attachStoreDatabaseForChange(owner.m_home, *m_database, path, schema))
        return false;
    if (!owner.addOpenedFile(path, schema)) {
        // Gone as it was attached: nothing of it is worth keeping.
        m_database->execute(("DETACH DATABASE " + std::string(schema)).c_str());
        return false;
    }
    owner.m_files.back().dataVersion = m_database->dataVersion(schema);
    return true;
}

bool KeptDatabase::endBatch()
{
    bool committed = false;
    {
        const std::lock_guard guard(m_lock);
        const Batch batch = std::exchange(m_batch, Batch::None);
        if (batch == Batch::Open && m_database && !stillValid())
            m_database.reset(); // replaced meanwhile: nothing of the batch is written
        if (batch == Batch::Open && m_database) {
            committed = m_database->execute("COMMIT");
            if (!committed)
                m_database->execute("ROLLBACK");
            rememberDataVersions();
        }
        m_lastUse = std::chrono::steady_clock::now();
    }
    m_wake.notify_all(); // the closer may close it when idle again
    return committed;
}

void KeptDatabase::close()
{
    const std::lock_guard guard(m_lock);
    m_database.reset();
    if (m_batch == Batch::Open)
        m_batch = Batch::Lost;
}

bool KeptDatabase::isOpen() const
{
    const std::lock_guard guard(m_lock);
    return m_database.has_value();
}

bool KeptDatabase::addOpenedFile(const std::string &path, std::string_view schema)
{
    const auto st = statOf(path);
    if (!st)
        return false;
    m_files.push_back({ path, std::string(schema), { st->st_dev, st->st_ino }, realPathOrSame(path), {}, {} });
    return true;
}

bool KeptDatabase::stillValid()
{
    return std::all_of(m_files.begin(), m_files.end(), [this](OpenedFile &opened) {
        const auto st = statOf(opened.path);
        return st && FileId { st->st_dev, st->st_ino } == opened.file && S_ISREG(st->st_mode)
            && journalFilesStillSafe(opened);
    });
}

bool KeptDatabase::changedByOthers() const
{
    return std::any_of(m_files.begin(), m_files.end(),
        [this](const OpenedFile &opened) { return m_database->dataVersion(opened.schema) != opened.dataVersion; });
}

void KeptDatabase::rememberDataVersions()
{
    for (OpenedFile &opened : m_files)
        opened.dataVersion = m_database->dataVersion(opened.schema);
}

bool KeptDatabase::journalFilesStillSafe(OpenedFile &opened)
{
    constexpr const char *kSuffixes[] = { "-wal", "-journal", "-shm" };
    for (std::size_t i = 0; i < std::size(kSuffixes); ++i) {
        const std::string companion = opened.realPath + kSuffixes[i];
        struct stat st { };
        if (::lstat(companion.c_str(), &st) != 0) {
            opened.journalFiles[i] = {};
            continue;
        }
        const FileId id { st.st_dev, st.st_ino };
        if (S_ISREG(st.st_mode) && id == opened.journalFiles[i])
            continue;
        if (!journalFileIsSafe(m_home, companion))
            return false;
        opened.journalFiles[i] = id;
    }
    return true;
}

void KeptDatabase::closeWhenIdle()
{
    std::unique_lock guard(m_lock);
    while (!m_stopping) {
        if (!m_database || m_batch != Batch::None) {
            m_wake.wait(guard);
            continue;
        }
        const auto closeAt = m_lastUse + m_idleClose;
        if (std::chrono::steady_clock::now() >= closeAt)
            m_database.reset();
        else
            m_wake.wait_until(guard, closeAt);
    }
}

} // namespace quillet::urlcache
