#pragma once
// Writes the SQLite and text stores of WebKitGTK applications with the
// schemas the applications create: libsoup's cookie database and
// cookies.txt, Epiphany's ephy-history.db (43.1) and luakit's history.db.

#include <cstdint>
#include <string>
#include <vector>

namespace quillet::webkitwriter {

struct Cookie {
    std::string name;
    std::string value;
    std::string host;
    std::string path = "/";
    std::int64_t expiry = 0; // seconds since 1970
    bool httpOnly = false;
};

struct HistoryPage {
    std::string url;
    std::string title;
    std::vector<std::int64_t> visits; // Epiphany: microseconds (or seconds) since 1970; luakit: seconds
};

// Each throws std::runtime_error when the file cannot be written; an
// existing database gets the rows added.
void writeCookieDatabase(const std::string &path, const std::vector<Cookie> &cookies);
void writeCookieText(const std::string &path, const std::vector<Cookie> &cookies);
void writeEpiphanyHistory(const std::string &path, const std::vector<HistoryPage> &pages);
void writeLuakitHistory(const std::string &path, const std::vector<HistoryPage> &pages);

// The host row of Epiphany's hosts table for an address: "http://host/", without a port.
std::string epiphanyHostOf(const std::string &url);

} // namespace quillet::webkitwriter
