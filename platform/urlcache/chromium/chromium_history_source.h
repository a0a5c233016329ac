#pragma once
// The history database of one Chromium profile (`History`, SQLite). Each URL
// row is one entry with the address "Visited: <url>". Deleting a URL removes
// its visits and every row the browser keeps that points at them, so the
// database stays as the browser's own expiry would leave it.

#include "../cache_source.h"

#include <string>

namespace quillet::urlcache {

class ChromiumHistorySource final : public CacheSource {
public:
    ChromiumHistorySource(std::string databasePath, std::string userDataDir, std::string description);

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Visited; }
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    std::string m_databasePath;
    std::string m_userDataDir;
    std::string m_description;
};

} // namespace quillet::urlcache
