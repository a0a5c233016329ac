#pragma once
// The HTTP cache of one Chromium profile: a simple-cache folder, one entry per
// `<hash>_0` file. Listing opens files read-only and never writes; deleting
// removes an entry's files by name inside the folder while the browser is closed.

#include "../cache_source.h"
#include "singleton_lock.h"

#include <string>

namespace quillet::urlcache {

class ChromiumCacheSource final : public CacheSource {
public:
    ChromiumCacheSource(std::string cacheDir, ChromiumStoreLock lock, std::string description);

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    DeleteOutcome deleteEntries(std::string_view url) override;

    const std::string &folder() const { return m_cacheDir; }

private:
    std::string m_cacheDir;
    ChromiumStoreLock m_lock; // tells whether the application runs
    std::string m_description;
};

} // namespace quillet::urlcache
