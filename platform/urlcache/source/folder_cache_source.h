#pragma once
// What every source of one cache folder shares, whatever its engine (a
// simple cache, a cache2 folder, a network cache): its home, its folder and
// its description. Its entries are cached responses, each with its file
// inside the folder.

#include "../kit/home_context.h"
#include "address_map.h"
#include "cache_source.h"

#include <memory>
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
// deletions that follow a new discovery.
template <typename FileId> class MappedFolderSource : public FolderCacheSource {
public:
    std::string identity() const final { return cacheDir(); }

protected:
    using EntryMap = AddressMap<FileId>;
    using FolderCacheSource::FolderCacheSource;

    // Shared with the cursor of a walk, which fills it when the walk ends.
    const std::shared_ptr<EntryMap> &entryMap() const { return m_map; }

private:
    std::shared_ptr<EntryMap> m_map = std::make_shared<EntryMap>();
};

} // namespace quillet::urlcache
