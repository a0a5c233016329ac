#pragma once
// A home folder with the stores of WebKitGTK applications, written with the
// WebKit writer: a small Epiphany profile by default.

#include "file_times.h"
#include "network_cache_writer.h"
#include "temp_tree.h"
#include "webkit_database_writer.h"

#include <string>

namespace quillet::test_support {

// Seconds since 1970 used for the fixtures' times.
inline constexpr std::int64_t kStored = 1797327757; // 2026-12-15 09:42:37 UTC
inline constexpr std::int64_t kModified = 1797068557; // three days earlier

// A response stored at kStored, fresh for an hour, last modified at kModified.
inline webkitwriter::CachedResponse response(const std::string &url, std::size_t bodySize = 100)
{
    webkitwriter::CachedResponse r;
    r.identifier = url;
    r.timeStamp = double(kStored) + 0.5;
    r.body.assign(bodySize, 'b');
    r.headers = { { "Date", "Tue, 15 Dec 2026 09:42:37 GMT" }, { "Content-Length", std::to_string(bodySize) },
        { "Cache-Control", "max-age=3600" }, { "Last-Modified", "Sat, 12 Dec 2026 09:42:37 GMT" } };
    return r;
}

class WebKitHome {
public:
    explicit WebKitHome(const std::string &program = "epiphany")
        : m_program(program)
        , m_cache(m_tree.path(".cache/" + program + "/WebKitCache"))
    {
    }
    std::string root() const { return m_tree.root(); }
    std::string path(const std::string &relative) const { return m_tree.path(relative); }
    const TempTree &tree() const { return m_tree; }
    const webkitwriter::NetworkCacheWriter &cache() const { return m_cache; }
    std::string cacheDir() const { return m_tree.path(".cache/" + m_program + "/WebKitCache"); }
    std::string dataDir() const { return m_tree.path(".local/share/" + m_program); }
    std::string cookies() const { return dataDir() + "/cookies.sqlite"; }
    std::string history() const { return dataDir() + "/ephy-history.db"; }

private:
    TempTree m_tree;
    std::string m_program;
    webkitwriter::NetworkCacheWriter m_cache;
};

} // namespace quillet::test_support
