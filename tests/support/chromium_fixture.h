#pragma once
// Builds a Chromium profile in real formats under a home folder: cache entry
// files, the index, `Cookies`, `History`, `Local State` and the profile lock.

#include "chromium_database_writer.h"
#include "simple_cache_writer.h"

#include "files.h"

#include <string>
#include <vector>

namespace quillet::test_support {

// 2026-12-15 03:41:43 UTC, when the real browser run behind the fixtures happened.
inline constexpr std::int64_t kFixtureUnixSeconds = 1797306103;
inline constexpr std::int64_t kFixtureTime1601 = writer::micros1601FromUnixSeconds(kFixtureUnixSeconds);

struct CachedResponse {
    std::string key;
    std::string body;
    std::vector<std::string> headerLines = { "HTTP/1.1 200 OK" };
    std::int64_t responseTime1601 = kFixtureTime1601;
    std::vector<writer::SparseRange> sparse; // writes a `_s` file when not empty
};

class ChromiumProfileFixture {
public:
    // `configHome`/`cacheHome` as the browser sees them; `browser` relative to configHome.
    ChromiumProfileFixture(std::string configHome, std::string cacheHome, std::string browser = "chromium",
        std::string profile = "Default");

    const std::string &userDataDir() const { return m_userDataDir; }
    const std::string &profileDir() const { return m_profileDir; }
    const std::string &cacheDir() const { return m_cacheDir; }
    std::string cookiesPath() const { return m_profileDir + "/Cookies"; }
    std::string historyPath() const { return m_profileDir + "/History"; }

    // Writes `<hash>_0` (and `_s`) for the response; returns the `_0` path.
    std::string addCacheEntry(const CachedResponse &response);
    void writeIndex(const std::vector<writer::IndexRecord> &records);
    void writeLocalState(const std::vector<std::string> &profileNames);
    // SingletonLock -> "<host>-<pid>".
    void writeLock(const std::string &host, long pid);

private:
    std::string m_userDataDir;
    std::string m_profileDir;
    std::string m_cacheDir;
};

} // namespace quillet::test_support
