#include "firefox_cache_source.h"

#include "cache2_file.h"
#include "cache2_key.h"
#include "cache2_response.h"
#include "parent_lock.h"
#include <urlcache/kit/folder_entries.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/kit/safe_delete.h>
#include <urlcache/kit/safe_open.h>
#include <urlcache/source/entry_types.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillet::urlcache::firefox {

namespace {

// Entry files, listed once when a walk or a deletion starts.
std::vector<std::string> entryFileNames(const SafeFolder &entries)
{
    std::vector<std::string> names;
    if (!entries.isOpen())
        return names;
    FolderListing listing(entries.descriptor());
    while (const dirent *item = listing.next()) {
        if (isCache2FileName(item->d_name))
            names.emplace_back(item->d_name);
    }
    return names;
}

// The entry in `name`, when it parses and really is the entry of its key:
// Firefox finds an entry only under the SHA-1 of its key, so a file under
// another name is one it would never serve. Valid until the reader's next read.
// A listing names its folder in `logFolder`: the entries it leaves out for
// being too large to read are told there.
const Cache2Entry *readEntry(Cache2FileReader &reader, const SafeFolder &entries, const std::string &name,
    std::string_view &url, const std::string *logFolder = nullptr)
{
    const Result<const Cache2Entry *, Cache2Error> read = reader.read(entries.descriptor(), name);
    if (!read) {
        // Damage that is no accident is told: the entry is not listed.
        if (logFolder != nullptr && read.failure().kind == Cache2Error::MetadataTooLarge)
            logSkipped(*logFolder + '/' + name, "its metadata (with the response head) is larger than 16 MiB");
        return nullptr;
    }
    const Cache2Entry *entry = *read;
    if (!reader.isFileNameOf(name, entry->key))
        return nullptr;
    const std::optional<std::string_view> address = cache2KeyAddress(entry->key);
    if (!address)
        return nullptr;
    url = *address;
    return entry;
}

// A partial entry: a 206 response, or a 200 whose body stopped short of its
// Content-Length (Firefox keeps such a download to resume it with a range request).
bool isPartial(const HttpResponseHead &head, std::uint64_t bodySize)
{
    const int status = head.statusCode();
    if (status == 206)
        return true;
    if (status != 200)
        return false;
    const std::optional<std::string> length = head.header("Content-Length");
    if (!length || length->empty() || length->size() > 18
        || length->find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoull(*length) > bodySize;
}

// Fills `entry` in place, so its texts keep their buffers from one entry to the next.
void fillCacheEntry(
    const Cache2Entry &e, std::string_view url, const std::string &folder, const std::string &name, CacheEntry &entry)
{
    entry.url.assign(url);
    entry.localFileName.assign(folder).append(1, '/').append(name);
    entry.size = e.bodySize();
    entry.lastModified = 0;
    entry.expires = 0;
    entry.lastAccess = fileTimeFromUnixSeconds(e.lastFetched);
    // The header's lastModified moves whenever the metadata is written: when
    // the response arrived and whenever a revalidation updated its head.
    entry.lastSync = fileTimeFromUnixSeconds(e.lastModified);
    entry.type = plat::NORMAL_CACHE_ENTRY;
    if (e.pinned())
        entry.type |= plat::STICKY_CACHE_ENTRY;
    // A head over the cap is not parsed: the entry is listed without the times it would give.
    if (const std::optional<std::string_view> raw = e.element("response-head");
        raw && raw->size() <= kMaxResponseHeadSize) {
        const HttpResponseHead head(*raw);
        if (const auto modified = head.lastModified())
            entry.lastModified = fileTimeFromUnixSeconds(*modified);
        const std::int64_t received = e.lastModified != 0 ? std::int64_t(e.lastModified) : head.date().value_or(0);
        if (const auto expiry = head.expiry(received * 1000000); expiry && received > 0)
            entry.expires = fileTimeFromUnixMicros(*expiry);
        if (isPartial(head, entry.size))
            entry.type |= plat::SPARSE_CACHE_ENTRY;
    }
}

Cache2FileId fileIdOf(std::string_view name)
{
    Cache2FileId id {};
    std::copy_n(name.begin(), std::min(name.size(), id.size()), id.begin());
    return id;
}

std::string fileNameOf(const Cache2FileId &id)
{
    return std::string(id.begin(), id.end());
}

class CacheCursor final : public EntryCursor {
public:
    CacheCursor(const HomeContext &home, const std::string &cacheDir, std::shared_ptr<Cache2EntryMap> map)
        : m_entriesPath(cacheDir + "/entries")
        , m_entries(home, m_entriesPath)
        , m_map(std::move(map))
        , m_readAtNs(wallClockNs())
        , m_folderMtimeNs(m_entries.isOpen() ? folderMtimeNs(m_entries.descriptor()) : -1)
        , m_names(entryFileNames(m_entries))
    {
    }

    bool next(CacheEntry &entry) override
    {
        while (m_next < m_names.size()) {
            const std::string &name = m_names[m_next++];
            std::string_view url;
            if (const Cache2Entry *read = readEntry(m_reader, m_entries, name, url, &m_entriesPath)) {
                m_found.add(url, fileIdOf(name));
                fillCacheEntry(*read, url, m_entriesPath, name, entry);
                return true;
            }
        }
        if (m_map && m_entries.isOpen()) // the walk is complete: later deletions look the entries up
            std::exchange(m_map, nullptr)->install(std::move(m_found), m_folderMtimeNs, m_readAtNs);
        return false;
    }

private:
    std::string m_entriesPath;
    SafeFolder m_entries;
    std::shared_ptr<Cache2EntryMap> m_map; // filled when the walk ends
    Cache2EntryMap::Builder m_found;
    std::int64_t m_readAtNs;
    std::int64_t m_folderMtimeNs; // before the folder was read
    std::vector<std::string> m_names;
    std::size_t m_next = 0;
    Cache2FileReader m_reader;
};

// The entry files of `url`, found by reading every entry in the folder. What
// the entries show is kept as the new map.
std::vector<Cache2FileId> scanForEntries(const SafeFolder &entries, std::string_view url, Cache2EntryMap &map)
{
    const std::int64_t readAtNs = wallClockNs();
    const std::int64_t mtimeNs = folderMtimeNs(entries.descriptor());
    Cache2EntryMap::Builder found;
    std::vector<Cache2FileId> matches;
    Cache2FileReader reader;
    for (const std::string &name : entryFileNames(entries)) {
        std::string_view address;
        if (readEntry(reader, entries, name, address) == nullptr)
            continue;
        found.add(address, fileIdOf(name));
        if (address == url)
            matches.push_back(fileIdOf(name));
    }
    map.install(std::move(found), mtimeNs, readAtNs);
    return matches;
}

// The entry files of `url`: looked up in the map and each one checked, or,
// when the map cannot answer or a hit proves stale, found by reading the folder.
std::vector<Cache2FileId> findEntries(const SafeFolder &entries, std::string_view url, Cache2EntryMap &map)
{
    if (const auto hits = map.lookup(url, folderMtimeNs(entries.descriptor()))) {
        Cache2FileReader reader;
        const bool allHold = std::all_of(hits->begin(), hits->end(), [&](const Cache2FileId &id) {
            std::string_view address;
            return readEntry(reader, entries, fileNameOf(id), address) != nullptr && address == url;
        });
        if (allHold)
            return *hits;
    }
    return scanForEntries(entries, url, map);
}

} // namespace

FirefoxCacheSource::FirefoxCacheSource(
    const HomeContext &home, std::string profileDir, std::string cacheDir, std::string description)
    : MappedFolderSource(home, std::move(cacheDir), std::move(description))
    , m_profileDir(std::move(profileDir))
{
}

std::unique_ptr<EntryCursor> FirefoxCacheSource::openCursor()
{
    return std::make_unique<CacheCursor>(home(), cacheDir(), entryMap());
}

bool FirefoxCacheSource::applicationRuns() const
{
    return profileLockState(m_profileDir) != ProfileLock::Free;
}

void FirefoxCacheSource::deletionsEnded(Deletions deletions)
{
    if (deletions != Deletions::Batch && m_indexOutdated.exchange(false))
        dropIndex();
}

DeleteOutcome FirefoxCacheSource::deleteIn(
    const SafeFolder &entries, std::string_view url, const std::function<bool()> &inUse)
{
    // Reading entries changes nothing, so they are looked for first: an
    // address that is not here is "not found" even while Firefox runs.
    if (!entries.isOpen())
        return DeleteOutcome::NotFound;
    const std::vector<Cache2FileId> matches = findEntries(entries, url, *entryMap());
    if (matches.empty())
        return DeleteOutcome::NotFound;
    if (inUse())
        return DeleteOutcome::InUse;

    const std::int64_t mtimeBefore = folderMtimeNs(entries.descriptor());
    bool failed = false;
    bool removed = false;
    for (const Cache2FileId &id : matches) {
        // One file holds the whole entry: it goes whole or stays whole.
        const SafeDeleteResult result = entries.removeFile(fileNameOf(id));
        failed = failed || (result != SafeDeleteResult::Deleted && result != SafeDeleteResult::NotFound);
        removed = removed || result == SafeDeleteResult::Deleted;
    }
    entryMap()->removed(url, matches, mtimeBefore, folderMtimeNs(entries.descriptor()));
    if (removed)
        m_indexOutdated = true;
    if (!removed)
        return failed ? DeleteOutcome::Failed : DeleteOutcome::Deleted;
    return failed ? DeleteOutcome::PartlyDeleted : DeleteOutcome::Deleted;
}

void FirefoxCacheSource::dropIndex()
{
    // Without it Firefox rebuilds it from entries/ after its start-up delay;
    // until then the cache works and only eviction waits.
    const SafeFolder cache(home(), cacheDir());
    for (const char *indexFile : { "index", "index.log", "index.tmp" })
        cache.removeFile(indexFile);
}

StoredResponseResult FirefoxCacheSource::openStoredResponse(const std::string &localFileName, std::string_view url)
{
    const std::string entriesPath = cacheDir() + "/entries";
    const std::string_view name = entryNameIn(localFileName, entriesPath);
    if (name.empty() || !isCache2FileName(name))
        return StoredResponseError::NotHere;
    const SafeFolder entries(home(), entriesPath);
    if (!entries.isOpen())
        return Failure<StoredResponseError> { StoredResponseError::Unreadable, "the entries folder cannot be opened" };
    auto file = std::make_unique<FileByteSource>(entries.descriptor(), std::string(name).c_str(), 4096);
    if (!file->isOpen())
        return Failure<StoredResponseError> { StoredResponseError::Unreadable, "the entry file cannot be opened" };
    Cache2FileReader reader;
    const Result<const Cache2Entry *, Cache2Error> read = reader.readFrom(*file);
    if (!read)
        return Failure<StoredResponseError> { StoredResponseError::Unreadable, "the entry file is damaged" };
    const std::optional<std::string_view> address = cache2KeyAddress((*read)->key);
    if (!reader.isFileNameOf(name, (*read)->key) || !address || *address != url)
        return Failure<StoredResponseError> { StoredResponseError::Unreadable,
            "the entry file holds another address now" };
    if (const std::optional<std::string_view> head = (*read)->element("response-head");
        head && head->size() > kMaxResponseHeadSize)
        return Failure<StoredResponseError> { StoredResponseError::Unreadable,
            "the entry file is damaged: its response head is larger than 256 KiB" };
    ResponseLayout layout = cache2ResponseLayout(**read);
    StoredResponse response;
    response.topLevelSite = cache2KeyPartitionSite((*read)->key);
    response.head = std::move(layout.head);
    response.pieces = std::move(layout.pieces);
    response.bodyFile = std::move(file);
    return response;
}

} // namespace quillet::urlcache::firefox
