#include "chromium_cache_source.h"

#include "cache_key.h"
#include "chromium_time.h"
#include "response_info_pickle.h"
#include "simple_entry.h"
#include "simple_index.h"
#include "simple_index_update.h"
#include "simple_response.h"
#include "simple_sparse.h"
#include "singleton_lock.h"
#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/folder_entries.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/kit/link_rule.h>
#include <urlcache/kit/safe_delete.h>
#include <urlcache/kit/safe_open.h>
#include <urlcache/kit/unique_fd.h>

#include <urlcache/source/entry_types.h>

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace quillet::urlcache::chromium {

namespace {

constexpr const char *kIndexPath = "index-dir/the-real-index";

struct EntryFiles {
    std::uint64_t hash = 0;
    bool hasSparse = false;
    std::int64_t lastUsed = 0; // from the index; 0 when it has none
};

// The entries of the folder as its file names show them, in the folder's own
// order (reading the files in that order is the quickest).
std::vector<EntryFiles> scanEntryFiles(int folderFd)
{
    std::vector<EntryFiles> entries;
    std::vector<std::uint64_t> sparse;
    FolderListing listing(folderFd);
    while (const dirent *item = listing.next()) {
        std::uint64_t hash = 0;
        char suffix = 0;
        if (!parseEntryFileName(item->d_name, hash, suffix))
            continue;
        if (suffix == '0')
            entries.push_back({ hash, false, 0 });
        else if (suffix == 's')
            sparse.push_back(hash);
    }
    if (!sparse.empty()) {
        std::sort(sparse.begin(), sparse.end());
        for (EntryFiles &entry : entries)
            entry.hasSparse = std::binary_search(sparse.begin(), sparse.end(), entry.hash);
    }
    return entries;
}

// Gives each entry its last use from the index. Both sides are walked in hash
// order once, instead of a look-up per entry that would miss the processor
// cache twice on a large index; the entries keep the folder's order.
void attachLastUse(std::vector<EntryFiles> &entries, const SimpleIndex &index)
{
    std::vector<std::uint32_t> byHash(entries.size());
    for (std::size_t i = 0; i < byHash.size(); ++i)
        byHash[i] = static_cast<std::uint32_t>(i);
    std::sort(byHash.begin(), byHash.end(),
        [&](std::uint32_t a, std::uint32_t b) { return entries[a].hash < entries[b].hash; });
    const std::vector<SimpleIndexEntry> &indexed = index.entries();
    std::size_t at = 0;
    for (const std::uint32_t i : byHash) {
        while (at < indexed.size() && indexed[at].hash < entries[i].hash)
            ++at;
        if (at < indexed.size() && indexed[at].hash == entries[i].hash)
            entries[i].lastUsed = indexed[at].lastUsed;
    }
}

std::uint64_t fileTimeFromUnixNanos(std::int64_t nanos)
{
    return fileTimeFromUnixMicros(nanos / 1000);
}

class CacheCursor final : public EntryCursor {
public:
    CacheCursor(std::string folder, UniqueFd folderFd, std::shared_ptr<ChromiumEntryMap> map)
        : m_folder(std::move(folder))
        , m_folderFd(std::move(folderFd))
        , m_map(std::move(map))
        , m_readAtNs(wallClockNs())
        , m_folderMtimeNs(folderMtimeNs(m_folderFd.get()))
        , m_entries(scanEntryFiles(m_folderFd.get()))
    {
        if (const std::optional<SimpleIndex> index = readSimpleIndexFile(m_folderFd.get(), kIndexPath))
            attachLastUse(m_entries, *index);
    }

    bool next(CacheEntry &entry) override
    {
        while (m_next < m_entries.size()) {
            if (read(m_entries[m_next++], entry)) {
                m_found.add(entry.url, m_entries[m_next - 1].hash);
                return true;
            }
        }
        if (m_map) // the walk is complete: later deletions look the entries up
            std::exchange(m_map, nullptr)->install(std::move(m_found), m_folderMtimeNs, m_readAtNs);
        return false;
    }

private:
    bool read(const EntryFiles &files, CacheEntry &entry)
    {
        const EntryFileName name(files.hash, '0');
        const FileByteSource file(m_folderFd.get(), name.c_str(), m_head, m_tail);
        if (!file.isOpen())
            return false;
        const SimpleFileResult parsed = parseSimpleEntry(file, m_parsed);
        // A response head over the cap is not read: the entry is listed by
        // its key and size, without the times its head would give.
        const bool headTooLarge = !parsed && parsed.failure().kind == SimpleEntryError::HeadTooLarge;
        if (!parsed && !headTooLarge)
            return false;
        if (headTooLarge) {
            m_info.rawHeaders.clear();
            m_info.responseTime = 0;
        } else if (!parseResponseInfo(std::span(reinterpret_cast<const std::uint8_t *>(m_parsed.stream0.data()),
                                          m_parsed.stream0.size()),
                       m_info)) {
            return false;
        }

        entry.url = urlFromCacheKey(m_parsed.key);
        entry.localFileName.assign(m_folder).append(1, '/').append(name.view());
        entry.type = plat::NORMAL_CACHE_ENTRY;
        entry.size = m_parsed.bodySize;
        if (files.hasSparse) {
            entry.type |= plat::SPARSE_CACHE_ENTRY;
            const FileByteSource sparseFile(m_folderFd.get(), EntryFileName(files.hash, 's').c_str(), 512);
            SimpleSparseFile sparse;
            if (sparseFile.isOpen() && parseSimpleSparse(sparseFile, sparse))
                entry.size += sparse.storedBytes; // a range entry keeps its body there
        }

        const auto times
            = HttpResponseHead::timesOf(m_info.rawHeaders, unixMicrosFromChromiumTime(m_info.responseTime));
        entry.expires = times.expiry ? fileTimeFromUnixMicros(*times.expiry) : 0;
        entry.lastModified = times.lastModified ? fileTimeFromUnixSeconds(*times.lastModified) : 0;
        entry.lastSync = m_info.responseTime != 0 ? fileTimeFromChromiumTime(m_info.responseTime) : 0;
        // The index knows when the browser last used the entry; without it the
        // browser itself falls back to the file's access time.
        if (files.lastUsed > 0)
            entry.lastAccess = fileTimeFromChromiumTime(files.lastUsed);
        else
            entry.lastAccess
                = fileTimeFromUnixNanos(file.accessTimeNs() > 0 ? file.accessTimeNs() : file.modifyTimeNs());
        return true;
    }

    std::string m_folder;
    UniqueFd m_folderFd;
    std::shared_ptr<ChromiumEntryMap> m_map; // filled when the walk ends
    ChromiumEntryMap::Builder m_found;
    std::int64_t m_readAtNs;
    std::int64_t m_folderMtimeNs; // before the folder was read
    std::vector<EntryFiles> m_entries;
    std::size_t m_next = 0;
    // Reused from entry to entry, so that a walk allocates almost nothing per entry.
    SimpleEntryFile m_parsed;
    ResponseInfo m_info;
    // A page of each end: the header and key lead the file, the response
    // info and the end records close it; the body between is not needed.
    std::vector<std::uint8_t> m_head = std::vector<std::uint8_t>(4096);
    std::vector<std::uint8_t> m_tail = std::vector<std::uint8_t>(4096);
};

// Whether the entry file of `hash` still holds an entry of `url`.
bool holdsAddress(int folderFd, std::uint64_t hash, std::string_view url, std::string &key)
{
    const FileByteSource file(folderFd, EntryFileName(hash, '0').c_str(), 1024);
    return file.isOpen() && readSimpleEntryKey(file, key) && urlFromCacheKey(key) == url;
}

// The hashes of the entries whose address is `url`, found by reading the key
// of every entry in the folder. What the keys show is kept as the new map.
std::vector<std::uint64_t> scanForEntries(int folderFd, std::string_view url, ChromiumEntryMap &map)
{
    const std::int64_t readAtNs = wallClockNs();
    const std::int64_t mtimeNs = folderMtimeNs(folderFd);
    ChromiumEntryMap::Builder found;
    std::vector<std::uint64_t> matches;
    std::string key;
    for (const EntryFiles &files : scanEntryFiles(folderFd)) {
        const FileByteSource file(folderFd, EntryFileName(files.hash, '0').c_str(), 1024);
        if (!file.isOpen() || !readSimpleEntryKey(file, key))
            continue;
        const std::string_view address = urlFromCacheKey(key);
        found.add(address, files.hash);
        if (address == url)
            matches.push_back(files.hash);
    }
    map.install(std::move(found), mtimeNs, readAtNs);
    return matches;
}

// The hashes of the entries whose address is `url`: looked up in the map and
// each one checked, or, when the map cannot answer or a hit proves stale,
// found by reading the folder.
std::vector<std::uint64_t> findEntries(int folderFd, std::string_view url, ChromiumEntryMap &map)
{
    if (const auto hits = map.lookup(url, folderMtimeNs(folderFd))) {
        std::string key;
        const bool allHold = std::all_of(
            hits->begin(), hits->end(), [&](std::uint64_t hash) { return holdsAddress(folderFd, hash, url, key); });
        if (allHold)
            return *hits;
    }
    return scanForEntries(folderFd, url, map);
}

} // namespace

ChromiumCacheSource::ChromiumCacheSource(
    const HomeContext &home, std::string cacheDir, ChromiumStoreLock lock, std::string description)
    : MappedFolderSource(home, std::move(cacheDir), std::move(description))
    , m_lock(std::move(lock))
{
}

ChromiumCacheSource::~ChromiumCacheSource()
{
    updateIndex();
}

std::unique_ptr<EntryCursor> ChromiumCacheSource::openCursor()
{
    updateIndex();
    UniqueFd folder = openFolder(home(), cacheDir());
    if (!folder.isValid())
        return nullptr;
    return std::make_unique<CacheCursor>(cacheDir(), std::move(folder), entryMap());
}

bool ChromiumCacheSource::applicationRuns() const
{
    return isChromiumStoreInUse(m_lock);
}

void ChromiumCacheSource::deletionsEnded(Deletions deletions)
{
    if (deletions == Deletions::Batch)
        updateIndex();
}

DeleteOutcome ChromiumCacheSource::deleteIn(
    const SafeFolder &folder, std::string_view url, const std::function<bool()> &inUse)
{
    // Reading keys changes nothing, so the entries are looked for first: an
    // address that is not here is "not found" even while the browser runs.
    if (!folder.isOpen())
        return DeleteOutcome::NotFound;
    const std::vector<std::uint64_t> hashes = findEntries(folder.descriptor(), url, *entryMap());
    if (hashes.empty())
        return DeleteOutcome::NotFound;
    // The browser keeps entry files open and its index in memory: never pull
    // files from under it.
    if (inUse())
        return DeleteOutcome::InUse;

    const std::int64_t mtimeBefore = folderMtimeNs(folder.descriptor());
    bool failed = false; // an entry stayed
    bool changed = false; // a file went
    std::vector<std::uint64_t> removed;
    for (const std::uint64_t hash : hashes) {
        // An entry goes whole or not at all: a file of it that is a link, a
        // FIFO or a folder would stay behind, so then none of them goes.
        constexpr char kSuffixes[] = { '1', 's', '0' };
        const bool removable = std::all_of(std::begin(kSuffixes), std::end(kSuffixes),
            [&](char suffix) { return folder.isAbsentOrRegularFile(EntryFileName(hash, suffix).view()); });
        if (!removable) {
            logSkipped(cacheDir() + '/' + std::string(EntryFileName(hash, '0').view()),
                "a file of the entry is not a regular file; nothing deleted");
            failed = true;
            continue;
        }
        // Stream 2 and sparse data first, the entry file last, stopping at the
        // first file that does not go: the entry then still lists (with its
        // content, when nothing went yet) and can be deleted again.
        bool whole = true;
        for (const char suffix : kSuffixes) {
            const SafeDeleteResult result = folder.removeFile(EntryFileName(hash, suffix).view());
            const bool gone
                = result == SafeDeleteResult::Deleted || (suffix != '0' && result == SafeDeleteResult::NotFound);
            if (!gone) {
                whole = false;
                break;
            }
            changed = changed || result == SafeDeleteResult::Deleted;
        }
        if (!whole) {
            logSkipped(cacheDir() + '/' + std::string(EntryFileName(hash, '0').view()),
                "a file of the entry could not be removed; the entry stays listed");
            failed = true;
            continue;
        }
        removed.push_back(hash);
    }
    const std::int64_t mtimeAfter = folderMtimeNs(folder.descriptor());
    entryMap()->removed(url, removed, mtimeBefore, mtimeAfter);
    if (!removed.empty()) {
        std::lock_guard guard(m_indexLock);
        if (m_notInIndexYet.empty())
            m_mtimeBeforeDeletions = mtimeBefore;
        m_notInIndexYet.insert(m_notInIndexYet.end(), removed.begin(), removed.end());
        m_mtimeAfterDeletions = mtimeAfter;
    }
    if (!failed)
        return DeleteOutcome::Deleted;
    return changed ? DeleteOutcome::PartlyDeleted : DeleteOutcome::Failed;
}

StoredResponseResult ChromiumCacheSource::openStoredResponse(const std::string &localFileName, std::string_view url)
{
    const std::string_view name = entryNameIn(localFileName, cacheDir());
    std::uint64_t hash = 0;
    char suffix = 0;
    if (name.empty() || !parseEntryFileName(name, hash, suffix) || suffix != '0')
        return StoredResponseError::NotHere;
    const SafeFolder folder(home(), cacheDir());
    if (!folder.isOpen())
        return Failure<StoredResponseError> { StoredResponseError::Unreadable, "the cache folder cannot be opened" };
    auto entryFile = std::make_unique<FileByteSource>(folder.descriptor(), EntryFileName(hash, '0').c_str(), 4096);
    if (!entryFile->isOpen())
        return Failure<StoredResponseError> { StoredResponseError::Unreadable, "the entry file cannot be opened" };
    std::string key;
    SimpleResponseResult layout = readSimpleResponse(*entryFile, key);
    if (!layout)
        return Failure<StoredResponseError> { StoredResponseError::Unreadable,
            std::string("the entry file is damaged: ") + simpleEntryErrorText(layout.failure().kind) };
    if (urlFromCacheKey(key) != url)
        return Failure<StoredResponseError> { StoredResponseError::Unreadable,
            "the entry file holds another address now" };

    StoredResponse response;
    response.topLevelSite = topFrameSiteFromCacheKey(key);
    response.head = std::move(layout->head);
    response.truncated = layout->truncated;
    response.pieces = std::move(layout->pieces);
    response.bodyFile = std::move(entryFile);
    // A range entry keeps its body in the sparse file and nothing in stream 1.
    if (response.pieces.empty() && folder.holdsRegularFile(EntryFileName(hash, 's').view())) {
        auto sparseFile = std::make_unique<FileByteSource>(folder.descriptor(), EntryFileName(hash, 's').c_str(), 4096);
        std::vector<BodyPiece> ranges;
        if (!sparseFile->isOpen())
            return Failure<StoredResponseError> { StoredResponseError::Unreadable, "the sparse file cannot be opened" };
        if (SimpleFileResult read = readSimpleSparseRanges(*sparseFile, key, ranges); !read)
            return Failure<StoredResponseError> { StoredResponseError::Unreadable,
                std::string("the sparse file is damaged: ") + simpleEntryErrorText(read.failure().kind) };
        response.pieces = std::move(ranges);
        response.bodyFile = std::move(sparseFile);
        response.ranged = true;
    }
    return response;
}

void ChromiumCacheSource::updateIndex()
{
    std::lock_guard guard(m_indexLock);
    if (m_notInIndexYet.empty())
        return;
    const std::vector<std::uint64_t> deleted = std::exchange(m_notInIndexYet, {});
    // Only an index of a folder that nobody but us changed since is brought
    // up to date; otherwise it stays stale and the browser rebuilds it from
    // the files at its next start, as it would after any change it did not see.
    const SafeFolder folder(home(), cacheDir());
    if (!folder.isOpen() || folderMtimeNs(folder.descriptor()) != m_mtimeAfterDeletions || applicationRuns())
        return;
    dropFromSimpleIndex(folder.descriptor(), deleted, m_mtimeBeforeDeletions);
}

} // namespace quillet::urlcache::chromium
