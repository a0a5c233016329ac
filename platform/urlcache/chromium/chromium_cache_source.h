#pragma once
// The HTTP cache of one Chromium profile: a simple-cache folder, one entry per
// `<hash>_0` file. Listing opens files read-only and never writes; deleting
// removes an entry's files by name inside the folder while the browser is closed.

#include "singleton_lock.h"
#include <urlcache/kit/home_context.h>
#include <urlcache/kit/safe_delete.h>
#include <urlcache/source/folder_cache_source.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

// Where each address's entry is, by the entry's 64-bit hash (its file names).
using ChromiumEntryMap = AddressMap<std::uint64_t>;

class ChromiumCacheSource final : public MappedFolderSource<std::uint64_t> {
public:
    ChromiumCacheSource(const HomeContext &home, std::string cacheDir, ChromiumStoreLock lock, std::string description);
    ~ChromiumCacheSource() override; // brings the index up to date with deletions not yet written to it

    std::unique_ptr<EntryCursor> openCursor() override;
    // The response of a `<hash>_0` file of this folder, with its sparse ranges when it has any.
    StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url) override;

protected:
    bool applicationRuns() const override;
    // Deletes the entry files of `url`; the index learns of them at the end
    // of a batch, before the next walk, or when the source goes.
    DeleteOutcome deleteIn(const SafeFolder &folder, std::string_view url, const std::function<bool()> &inUse) override;
    // Brings the index up to date once a batch ends, so a browser started
    // next finds it true.
    void deletionsEnded(Deletions deletions) override;

private:
    // The browser's index is rewritten once for a series of deletions, not
    // once for each: before the next walk, or when the source goes.
    void updateIndex();

    ChromiumStoreLock m_lock; // tells whether the application runs

    std::mutex m_indexLock;
    std::vector<std::uint64_t> m_notInIndexYet; // deleted entries the index still lists
    std::int64_t m_mtimeBeforeDeletions = -1; // the folder before the first of them
    std::int64_t m_mtimeAfterDeletions = -1; // and after the last
};

} // namespace quillet::urlcache::chromium
