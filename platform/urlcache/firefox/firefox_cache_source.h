#pragma once
// The disk cache of one Firefox profile: one entry per file in cache2/entries.

#include "../cache_source.h"

#include <string>

namespace quillet::urlcache::firefox {

class FirefoxCacheSource final : public CacheSource {
public:
    FirefoxCacheSource(std::string profileDir, std::string cacheDir, std::string description);

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    // Deletes the entry files with that address and lets Firefox rebuild its
    // index; refused while the profile's Firefox runs.
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    std::string m_profileDir;
    std::string m_cacheDir;
    std::string m_description;
};

} // namespace quillet::urlcache::firefox
