#pragma once
// What every source of one cache folder shares, whatever its engine (a
// simple cache, a cache2 folder, a network cache): its home, its folder and
// its description. Its entries are cached responses, each with its file
// inside the folder.

#include "address_map.h"
#include "cache_source.h"
#include <urlcache/kit/home_context.h>
#include <urlcache/kit/safe_delete.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillet::urlcache {

class FolderCacheSource : public CacheSource {
public:
    std::string description() const final { return m_description; }
    bool holdsAddressKind(AddressKind kind) const final { return kind == AddressKind::CachedUrl; }
    // Each entry's file lies inside the cache folder.
    bool holdsLocalFile(std::string_view localFileName) const final;

    const std::string &cacheDir() const { return m_cacheDir; }

protected:
    FolderCacheSource(const HomeContext &home, std::string cacheDir, std::string description);

    // The home the folder belongs to: its owner and its link rule.
    const HomeContext &home() const { return m_home; }

private:
    HomeContext m_home;
    std::string m_cacheDir;
    std::string m_description;
};

// A folder source that keeps from its last walk where each address's entry
// is (address_map.h), by the entry's file `FileId`. The same folder
// discovered again is the same source, so the map still serves the
// deletions that follow a new discovery. The engine says how the entries of
// one address go and how its index follows.
template <typename FileId> class MappedFolderSource : public FolderCacheSource {
public:
    std::string identity() const final { return cacheDir(); }
    // Finds the entries through the map of the last walk, or by reading the
    // folder when the map cannot answer, and deletes their files; refused
    // while the application runs, unless the folder holds none.
    DeleteOutcome deleteEntries(std::string_view url) final
    {
        const SafeFolder entries(home(), entriesDir());
        const DeleteOutcome outcome = deleteIn(entries, url, [this] { return applicationRuns(); });
        deletionsEnded(Deletions::One);
        return outcome;
    }
    // Deletes each row's entry as deleteEntries() does, the folder opened
    // and the application's lock looked at once for a group of rows.
    void deleteListedEntries(std::span<const ListedTarget> targets, BatchAnswers answers, BatchProgress &progress) final
    {
        runInFileGroups(std::min(targets.size(), answers.size()), progress, [&](std::size_t first, std::size_t end) {
            const SafeFolder entries(home(), entriesDir());
            std::optional<bool> runs; // looked at once for the group, when an entry is there
            const auto inUse = [&] {
                if (!runs)
                    runs = applicationRuns();
                return *runs;
            };
            for (std::size_t i = first; i < end; ++i) {
                answers[i] = holdsLocalFile(targets[i].localFileName) ? deleteIn(entries, targets[i].url, inUse)
                                                                      : DeleteOutcome::NotFound;
            }
            deletionsEnded(Deletions::Group);
        });
        deletionsEnded(Deletions::Batch);
    }

protected:
    using EntryMap = AddressMap<FileId>;
    using FolderCacheSource::FolderCacheSource;

    // Shared with the cursor of a walk, which fills it when the walk ends.
    const std::shared_ptr<EntryMap> &entryMap() const { return m_map; }

    // Whether the application that owns the folder runs, as its lock tells.
    virtual bool applicationRuns() const = 0;
    // The folder the entry files lie in: the cache folder, or one in it.
    virtual std::string entriesDir() const { return cacheDir(); }
    // Deletes the entries of `url` in the opened folder of entry files;
    // `inUse` is asked only when there is one to delete.
    virtual DeleteOutcome deleteIn(const SafeFolder &entries, std::string_view url, const std::function<bool()> &inUse)
        = 0;
    // What deletions have just ended: one address's, a group's of listed
    // rows, or a whole batch's after its last group. The engine brings its
    // index in line at whichever of them suits it.
    enum class Deletions { One, Group, Batch };
    virtual void deletionsEnded(Deletions deletions) = 0;

private:
    std::shared_ptr<EntryMap> m_map = std::make_shared<EntryMap>();
};

} // namespace quillet::urlcache
