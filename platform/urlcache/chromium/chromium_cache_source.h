#pragma once
// The HTTP cache of one Chromium profile: a simple-cache folder, one entry per
// `<hash>_0` file. Listing opens files read-only and never writes; deleting
// removes an entry's files by name inside the folder while the browser is closed.

#include "../kit/home_context.h"
#include "../kit/paths.h"
#include "../kit/safe_delete.h"
#include "../source/address_map.h"
#include "../source/cache_source.h"
#include "singleton_lock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

// Where each address's entry is, by the entry's 64-bit hash (its file names).
using ChromiumEntryMap = AddressMap<std::uint64_t>;

class ChromiumCacheSource final : public CacheSource {
public:
    ChromiumCacheSource(const HomeContext &home, std::string cacheDir, ChromiumStoreLock lock, std::string description);
    ~ChromiumCacheSource() override; // brings the index up to date with deletions not yet written to it

    std::string description() const override { return m_description; }
    std::string identity() const override { return m_cacheDir; }
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::CachedUrl; }
    // Finds the entry through the map of the last walk, or by reading the
    // folder's keys when the map cannot answer; deletes its files.
    DeleteOutcome deleteEntries(std::string_view url) override;
    // Deletes each row's entry as deleteEntries() does, the folder opened and
    // the browser's lock looked at once for a group of rows, then brings the
    // index up to date once for them all, so a browser started next finds it
    // true.
    void deleteListedEntries(
        std::span<const ListedTarget> targets, BatchAnswers answers, BatchProgress &progress) override;
    // Each entry's file lies inside the cache folder.
    bool holdsLocalFile(std::string_view localFileName) const override
    {
        return localFileName != m_cacheDir && isWithinFolder(localFileName, m_cacheDir);
    }
    // The response of a `<hash>_0` file of this folder, with its sparse ranges when it has any.
    StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url) override;

    const std::string &folder() const { return m_cacheDir; }

private:
    // Deletes the entries of `url` in the opened cache folder; `inUse` is
    // asked only when there is one to delete.
    DeleteOutcome deleteIn(const SafeFolder &folder, std::string_view url, const std::function<bool()> &inUse);

    // The browser's index is rewritten once for a series of deletions, not
    // once for each: before the next walk, or when the source goes.
    void updateIndex();

    HomeContext m_home;
    std::string m_cacheDir;
    ChromiumStoreLock m_lock; // tells whether the application runs
    std::string m_description;
    std::shared_ptr<ChromiumEntryMap> m_map = std::make_shared<ChromiumEntryMap>();

    std::mutex m_indexLock;
    std::vector<std::uint64_t> m_notInIndexYet; // deleted entries the index still lists
    std::int64_t m_mtimeBeforeDeletions = -1; // the folder before the first of them
    std::int64_t m_mtimeAfterDeletions = -1; // and after the last
};

} // namespace quillet::urlcache::chromium
