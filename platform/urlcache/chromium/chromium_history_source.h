#pragma once
// The history database of one Chromium profile (`History`, SQLite). Each URL
// row is one entry with the address "Visited: <url>". Deleting a URL removes
// its visits and every row the browser keeps that points at them, so the
// database stays as the browser's own expiry would leave it.

#include "../cache_source.h"
#include "singleton_lock.h"

#include <string>

namespace quillet::urlcache {

class ChromiumHistorySource final : public CacheSource {
public:
    ChromiumHistorySource(std::string databasePath, ChromiumStoreLock lock, std::string description);

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    std::string m_databasePath;
    ChromiumStoreLock m_lock; // tells whether the application runs
    std::string m_description;
};

} // namespace quillet::urlcache
