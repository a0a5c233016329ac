#pragma once
// Where an address's rows are in Epiphany's history database, learnt with one
// read of it for a whole series of deletions.
//
// Epiphany keeps no index on urls.url, urls.host or visits.url, so each look-up
// by address, by host or by URL id reads a whole table; one deletion needs
// several. The index reads the urls and visits tables once and then answers
// from memory: which rows hold an address (with their hosts and visit
// counts), which visits belong to a URL, and how many URLs each host still
// has. It stands for the database as this connection sees it, so it serves
// only while no one else changes the file (a kept connection's generation),
// and each removal made through it updates it.

#include <urlcache/sqlite/sqlite_database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillet::urlcache::webkit {

class EpiphanyHistoryIndex {
public:
    // Reads `database` (tables urls and visits); nothing when it cannot.
    static std::optional<EpiphanyHistoryIndex> read(const SqliteDatabase &database);

    // One row of urls with that address.
    struct UrlRow {
        std::int64_t id = 0;
        std::optional<std::int64_t> host; // a row may have none
        std::int64_t visitCount = 0;
    };
    // The rows holding `page`; empty when there are none.
    std::vector<UrlRow> rowsOf(std::string_view page) const;
    // The visits of the URL row `urlId`.
    std::vector<std::int64_t> visitsOf(std::int64_t urlId) const;
    // How many URL rows name `host`.
    std::int64_t urlsOfHost(std::int64_t host) const;

    // After the rows of `page` and their visits were removed and committed.
    void forget(std::string_view page);

private:
    std::unordered_map<std::string, std::vector<UrlRow>> m_rows; // by address
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> m_visits; // by URL row id
    std::unordered_map<std::int64_t, std::int64_t> m_hostUrls; // URL rows by host
};

} // namespace quillet::urlcache::webkit
