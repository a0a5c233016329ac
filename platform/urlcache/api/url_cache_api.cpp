#include "url_cache_api.h"

#include "entry_record.h"
#include "store_enumeration.h"
#include <ansi/ansi_code_page.h>
#include <last_error.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

using quillet::urlcache::DeleteOutcome;
using quillet::urlcache::EntryRecord;
using quillet::urlcache::StoreEnumeration;
using quillet::urlcache::UrlCacheStore;

namespace {

// One open walk; calls on the same handle from several threads take turns.
struct OpenWalk {
    explicit OpenWalk(std::unique_ptr<StoreEnumeration> w)
        : walk(std::move(w))
    {
    }
    std::mutex lock;
    std::unique_ptr<StoreEnumeration> walk;
};

// Open enumerations by handle. A handle is an opaque number, never a pointer,
// so a stale or forged handle is refused instead of followed. A call holds
// its walk while it uses it: closing the handle meanwhile only takes it out
// of the table, and the walk ends when the last call using it returns.
class EnumerationTable {
public:
    HANDLE add(std::unique_ptr<StoreEnumeration> enumeration)
    {
        auto open = std::make_shared<OpenWalk>(std::move(enumeration));
        std::lock_guard guard(m_lock);
        const std::uintptr_t id = ++m_lastId;
        m_open.emplace(id, std::move(open));
        return reinterpret_cast<HANDLE>(id);
    }
    std::shared_ptr<OpenWalk> find(HANDLE handle)
    {
        std::lock_guard guard(m_lock);
        const auto it = m_open.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == m_open.end() ? nullptr : it->second;
    }
    bool remove(HANDLE handle)
    {
        std::shared_ptr<OpenWalk> removed; // ends the walk outside the table's lock, when no call uses it
        std::lock_guard guard(m_lock);
        const auto it = m_open.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_open.end())
            return false;
        removed = std::move(it->second);
        m_open.erase(it);
        return true;
    }

private:
    std::mutex m_lock;
    std::uintptr_t m_lastId = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<OpenWalk>> m_open;
};

EnumerationTable &enumerations()
{
    static EnumerationTable table;
    return table;
}

// Deletions made through this API by any thread, so far.
std::atomic<std::uint64_t> g_deletions { 0 };

// A probe for the first entry already opened the walk; the fetch that comes
// next on the same thread takes it over instead of opening every source
// again. Only that fetch: any other call on the thread drops it, and so does
// a deletion or a change of store in between, so no walk starts stale.
struct ProbedWalk {
    std::unique_ptr<StoreEnumeration> walk;
    std::weak_ptr<UrlCacheStore> store;
    std::uint64_t deletions = 0;
};
// Every call of the API drops it: the initial-exec model makes that a plain
// load of the thread's own block instead of a call into the loader.
[[gnu::tls_model("initial-exec")]] thread_local ProbedWalk t_probed;

void dropProbedWalk()
{
    if (t_probed.walk)
        t_probed = {};
}

// The walk of the probe just before, when it still stands for `store` as it is now.
// The sources a deletion asks: none while no store is installed.
quillet::urlcache::SourceList deletionSources()
{
    const std::shared_ptr<UrlCacheStore> store = quillet::urlcache::currentUrlCacheStore();
    return store ? store->sourcesForDeletion() : quillet::urlcache::SourceList {};
}

std::unique_ptr<StoreEnumeration> takeProbedWalk(const std::shared_ptr<UrlCacheStore> &store)
{
    ProbedWalk probed = std::exchange(t_probed, {});
    const bool sameStore = !probed.store.owner_before(store) && !store.owner_before(probed.store);
    if (!probed.walk || !sameStore || probed.deletions != g_deletions.load())
        return nullptr;
    return std::move(probed.walk);
}

// Either fills the caller's block with the walk's current entry and moves on,
// or reports the size needed. Returns false with the last error set otherwise.
bool deliverCurrent(StoreEnumeration &walk, INTERNET_CACHE_ENTRY_INFOA *block, DWORD *size)
{
    const EntryRecord *record = walk.current();
    if (record == nullptr) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return false;
    }
    if (block == nullptr || *size < record->size()) {
        *size = record->size();
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    record->fill(block);
    *size = record->size();
    walk.advance();
    SetLastError(ERROR_SUCCESS);
    return true;
}

std::string utf8FromAnsi(const char *text)
{
    const AnsiCodePage &codePage = systemAnsiCodePage();
    return codePage.isUtf8() ? std::string(text) : AnsiCodePage("UTF-8").fromUtf16(codePage.toUtf16(text));
}

DWORD lastErrorFor(DeleteOutcome outcome)
{
    switch (outcome) {
    case DeleteOutcome::Deleted:
        return ERROR_SUCCESS;
    case DeleteOutcome::NotFound:
        return ERROR_FILE_NOT_FOUND;
    case DeleteOutcome::InUse:
        return ERROR_SHARING_VIOLATION;
    case DeleteOutcome::Failed:
    case DeleteOutcome::PartlyDeleted:
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_ACCESS_DENIED;
}

} // namespace

HANDLE FindFirstUrlCacheEntryA(
    const char *lpszUrlSearchPattern, INTERNET_CACHE_ENTRY_INFOA *lpFirstCacheEntryInfo, DWORD *lpcbCacheEntryInfo)
{
    // Only the default pattern (every entry of the store) is offered.
    if (lpszUrlSearchPattern != nullptr || lpcbCacheEntryInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::shared_ptr<UrlCacheStore> store = quillet::urlcache::currentUrlCacheStore();
    const std::uint64_t deletions = g_deletions.load();
    std::unique_ptr<StoreEnumeration> walk = takeProbedWalk(store);
    if (lpFirstCacheEntryInfo == nullptr || !walk)
        walk = std::make_unique<StoreEnumeration>(store ? store->sources() : quillet::urlcache::SourceList {});
    if (!deliverCurrent(*walk, lpFirstCacheEntryInfo, lpcbCacheEntryInfo)) {
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            t_probed = { std::move(walk), store, deletions };
        return nullptr;
    }
    return enumerations().add(std::move(walk));
}

BOOL FindNextUrlCacheEntryA(
    HANDLE hEnumHandle, INTERNET_CACHE_ENTRY_INFOA *lpNextCacheEntryInfo, DWORD *lpcbCacheEntryInfo)
{
    dropProbedWalk();
    const std::shared_ptr<OpenWalk> open = enumerations().find(hEnumHandle);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpcbCacheEntryInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(open->lock);
    return deliverCurrent(*open->walk, lpNextCacheEntryInfo, lpcbCacheEntryInfo) ? TRUE : FALSE;
}

BOOL FindCloseUrlCache(HANDLE hEnumHandle)
{
    dropProbedWalk();
    if (!enumerations().remove(hEnumHandle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetUrlCacheEntryKeyA(HANDLE hEnumHandle, char *lpszKey, DWORD *lpcbKey)
{
    dropProbedWalk();
    const std::shared_ptr<OpenWalk> open = enumerations().find(hEnumHandle);
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpcbKey == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(open->lock);
    const std::string &key = open->walk->deliveredKey();
    const auto needed = static_cast<DWORD>(key.size() + 1);
    if (lpszKey == nullptr || *lpcbKey < needed) {
        *lpcbKey = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpszKey, key.c_str(), needed);
    *lpcbKey = needed;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteUrlCacheEntry(const char *lpszUrlName)
{
    dropProbedWalk();
    ++g_deletions; // before the deletion: a walk probed meanwhile on another thread must not outlive it
    if (lpszUrlName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string url = utf8FromAnsi(lpszUrlName);
    const quillet::urlcache::AddressKind kind = quillet::urlcache::addressKind(url);
    bool deleted = false;
    bool inUse = false;
    bool failed = false;
    for (const auto &source : deletionSources()) {
        if (!source->holdsAddressKind(kind))
            continue;
        switch (source->deleteEntries(url)) {
        case DeleteOutcome::Deleted:
            deleted = true;
            break;
        case DeleteOutcome::InUse:
            inUse = true;
            break;
        case DeleteOutcome::Failed:
            failed = true;
            break;
        case DeleteOutcome::PartlyDeleted:
            deleted = true;
            failed = true;
            break;
        case DeleteOutcome::NotFound:
            break;
        }
    }
    if (inUse) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (failed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!deleted) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DeleteOutcome DeleteListedUrlCacheEntry(const char *lpszUrlName, const char *lpszLocalFileName, const char *lpszKey)
{
    dropProbedWalk();
    ++g_deletions;
    if (lpszUrlName == nullptr || lpszLocalFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return DeleteOutcome::Failed;
    }
    const std::string url = utf8FromAnsi(lpszUrlName);
    const std::string localFile = utf8FromAnsi(lpszLocalFileName);
    const std::string_view key = lpszKey == nullptr ? std::string_view() : std::string_view(lpszKey);
    const quillet::urlcache::AddressKind kind = quillet::urlcache::addressKind(url);
    DeleteOutcome outcome = DeleteOutcome::NotFound;
    for (const auto &source : deletionSources()) {
        if (source->holdsAddressKind(kind) && source->holdsLocalFile(localFile))
            outcome = quillet::urlcache::combineOutcomes(outcome, source->deleteListedEntry(url, localFile, key));
    }
    SetLastError(lastErrorFor(outcome));
    return outcome;
}

namespace {

// Sums what every source of a batch tells into one count for the caller, and
// remembers a stop so that the sources after it are not begun.
class BatchCounter final : public quillet::urlcache::BatchProgress {
public:
    BatchCounter(const ListedDeletionProgress &progress, std::size_t total)
        : m_progress(progress)
        , m_total(total)
    {
    }
    bool proceed(std::size_t answeredSinceLast) override
    {
        m_answered += answeredSinceLast;
        if (m_stopped)
            return false;
        if (m_progress && !m_progress(m_answered, m_total))
            m_stopped = true;
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    const ListedDeletionProgress &m_progress;
    const std::size_t m_total;
    std::size_t m_answered = 0;
    bool m_stopped = false;
};

} // namespace

std::vector<std::optional<DeleteOutcome>> DeleteListedUrlCacheEntries(
    std::span<const LISTED_URL_CACHE_ENTRY> entries, const ListedDeletionProgress &progress)
{
    using quillet::urlcache::ListedTarget;
    dropProbedWalk();
    ++g_deletions;
    std::vector<std::optional<DeleteOutcome>> answers(entries.size());
    struct Row {
        std::string url;
        std::string localFile;
        std::string_view key;
        quillet::urlcache::AddressKind kind;
    };
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (const LISTED_URL_CACHE_ENTRY &entry : entries) {
        if (entry.lpszUrlName == nullptr || entry.lpszLocalFileName == nullptr) {
            rows.push_back({});
            continue;
        }
        std::string url = utf8FromAnsi(entry.lpszUrlName);
        const quillet::urlcache::AddressKind kind = quillet::urlcache::addressKind(url);
        rows.push_back({ std::move(url), utf8FromAnsi(entry.lpszLocalFileName),
            entry.lpszKey == nullptr ? std::string_view() : std::string_view(entry.lpszKey), kind });
    }

    // Each source deletes the rows it holds together; a row no source holds is not found.
    struct Share {
        std::shared_ptr<quillet::urlcache::CacheSource> source;
        std::vector<std::size_t> rows;
    };
    std::vector<Share> shares;
    std::vector<bool> held(rows.size(), false);
    for (const auto &source : deletionSources()) {
        Share share { source, {} };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row &row = rows[i];
            if (!row.url.empty() && source->holdsAddressKind(row.kind) && source->holdsLocalFile(row.localFile)) {
                share.rows.push_back(i);
                held[i] = true;
            }
        }
        if (!share.rows.empty())
            shares.push_back(std::move(share));
    }
    std::size_t answeredAlready = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!held[i]) {
            answers[i] = rows[i].url.empty() ? DeleteOutcome::Failed : DeleteOutcome::NotFound;
            ++answeredAlready;
        }
    }
    BatchCounter counter(progress, entries.size());
    std::vector<ListedTarget> targets;
    std::vector<std::optional<DeleteOutcome>> shareAnswers;
    for (const Share &share : shares) {
        if (!counter.proceed(std::exchange(answeredAlready, 0)))
            break;
        targets.clear();
        for (const std::size_t i : share.rows)
            targets.push_back({ rows[i].url, rows[i].localFile, rows[i].key });
        shareAnswers.assign(share.rows.size(), std::nullopt);
        share.source->deleteListedEntries(targets, shareAnswers, counter);
        for (std::size_t j = 0; j < share.rows.size(); ++j) {
            // A row two sources hold is answered by both.
            std::optional<DeleteOutcome> &answer = answers[share.rows[j]];
            if (shareAnswers[j])
                answer = answer ? quillet::urlcache::combineOutcomes(*answer, *shareAnswers[j]) : *shareAnswers[j];
        }
    }
    return answers;
}

} // namespace plat
