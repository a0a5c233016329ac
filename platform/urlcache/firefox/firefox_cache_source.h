#pragma once
// The disk cache of one Firefox profile: one entry per file in cache2/entries.

#include <urlcache/kit/home_context.h>
#include <urlcache/kit/safe_delete.h>
#include <urlcache/source/folder_cache_source.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace quillet::urlcache::firefox {

// Where each address's entry is, by the entry's file name in entries/.
using Cache2FileId = std::array<char, 40>;
using Cache2EntryMap = AddressMap<Cache2FileId>;

class FirefoxCacheSource final : public MappedFolderSource<Cache2FileId> {
public:
    FirefoxCacheSource(const HomeContext &home, std::string profileDir, std::string cacheDir, std::string description);

    std::unique_ptr<EntryCursor> openCursor() override;
    // The response of an entry file of this cache's entries folder.
    StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url) override;

protected:
    bool applicationRuns() const override;
    std::string entriesDir() const override { return cacheDir() + "/entries"; }
    DeleteOutcome deleteIn(
        const SafeFolder &entries, std::string_view url, const std::function<bool()> &inUse) override;
    // Lets Firefox rebuild its index, which would still count removed files,
    // after one address's deletion or a group's that removed a file.
    void deletionsEnded(Deletions deletions) override;

private:
    // Lets Firefox rebuild its index.
    void dropIndex();

    std::atomic<bool> m_indexOutdated = false; // a file went since the index was last dropped
    std::string m_profileDir;
};

} // namespace quillet::urlcache::firefox
