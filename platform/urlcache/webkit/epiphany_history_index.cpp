/*
 * Loads the urls and visits tables into three maps and answers look-ups from them. read() gives an
 * index only when each of its queries ran to the end, since a cut-short one would miss rows and
 * count too few URLs for a host. Look-ups return copies, which stay valid after forget() takes a
 * removed page out of the maps.
 */
#include "epiphany_history_index.h"

namespace quillet::urlcache::webkit {

std::optional<EpiphanyHistoryIndex> EpiphanyHistoryIndex::read(const SqliteDatabase &database)
{
    EpiphanyHistoryIndex index;
    // Addresses as text only: an address stored otherwise equals no text a deletion asks for.
    SqliteStatement urls = database.prepare("SELECT id, url, host, visit_count FROM urls WHERE typeof(url) = 'text'");
    if (!urls.isValid())
        return std::nullopt;
    SqliteStatement::Step step;
    while ((step = urls.step()) == SqliteStatement::Step::Row) {
        UrlRow row { urls.columnInt64(0), std::nullopt, urls.columnInt64(3) };
        if (!urls.columnIsNull(2)) {
            row.host = urls.columnInt64(2);
            ++index.m_hostUrls[*row.host];
        }
        // One address may have several rows, so they are gathered in a list.
        index.m_rows[urls.columnText(1)].push_back(row);
    }
    if (step != SqliteStatement::Step::Done)
        return std::nullopt;
    // The other rows still count for their host.
    SqliteStatement unnamed
        = database.prepare("SELECT host FROM urls WHERE typeof(url) <> 'text' AND host IS NOT NULL");
    if (!unnamed.isValid())
        return std::nullopt;
    while ((step = unnamed.step()) == SqliteStatement::Step::Row)
        ++index.m_hostUrls[unnamed.columnInt64(0)];
    if (step != SqliteStatement::Step::Done)
        return std::nullopt;
    // A database without this table still gets an index; visitsOf() then finds nothing for any
    // URL.
    if (database.hasTable("visits")) {
        SqliteStatement visits = database.prepare("SELECT id, url FROM visits");
        if (!visits.isValid())
            return std::nullopt;
        while ((step = visits.step()) == SqliteStatement::Step::Row)
            index.m_visits[visits.columnInt64(1)].push_back(visits.columnInt64(0));
        if (step != SqliteStatement::Step::Done)
            return std::nullopt;
    }
    return index;
}

std::vector<EpiphanyHistoryIndex::UrlRow> EpiphanyHistoryIndex::rowsOf(std::string_view page) const
{
    const auto found = m_rows.find(std::string(page));
    return found == m_rows.end() ? std::vector<UrlRow>() : found->second;
}

std::vector<std::int64_t> EpiphanyHistoryIndex::visitsOf(std::int64_t urlId) const
{
    const auto found = m_visits.find(urlId);
    return found == m_visits.end() ? std::vector<std::int64_t>() : found->second;
}

std::int64_t EpiphanyHistoryIndex::urlsOfHost(std::int64_t host) const
{
    const auto found = m_hostUrls.find(host);
    return found == m_hostUrls.end() ? 0 : found->second;
}

void EpiphanyHistoryIndex::forget(std::string_view page)
{
    const auto found = m_rows.find(std::string(page));
    if (found == m_rows.end())
        return;
    for (const UrlRow &row : found->second) {
        m_visits.erase(row.id);
        // Counted per row, not per page: if host 7 has 3 rows and this page holds 2 of them, 1 is
        // left. At zero the host is dropped, and urlsOfHost() answers 0.
        if (row.host && --m_hostUrls[*row.host] <= 0)
            m_hostUrls.erase(*row.host);
    }
    // Comes last because the loop reads these rows; a second forget() of the page finds none and
    // lowers no count twice.
    m_rows.erase(found);
}

} // namespace quillet::urlcache::webkit
