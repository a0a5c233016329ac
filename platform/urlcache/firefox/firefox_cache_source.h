#pragma once
// The disk cache of one Firefox profile: one entry per file in cache2/entries.

#include "../kit/home_context.h"
#include "../kit/safe_delete.h"
#include "../source/folder_cache_source.h"

#include <array>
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
    // Deletes the entry files with that address, found through the map of the
    // last walk or by reading entries/ when the map cannot answer, and lets
    // Firefox rebuild its index; refused while the profile's Firefox runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
    // Deletes each row's entry as deleteEntries() does, the folder opened,
    // the profile's lock looked at and the index removed once for a group of
    // rows.
    void deleteListedEntries(
        std::span<const ListedTarget> targets, BatchAnswers answers, BatchProgress &progress) override;
    // The response of an entry file of this cache's entries folder.
    StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url) override;

private:
    // Deletes the entries of `url` in the opened entries folder; `inUse` is
    // asked only when there is one to delete. Whether a file went is added to `changed`.
    DeleteOutcome deleteIn(
        const SafeFolder &entries, std::string_view url, const std::function<bool()> &inUse, bool &changed);
    // Lets Firefox rebuild its index, which would still count removed files.
    void dropIndex();

    std::string m_profileDir;
};

} // namespace quillet::urlcache::firefox
