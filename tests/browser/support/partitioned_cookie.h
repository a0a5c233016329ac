#pragma once
// The checks every real-browser test makes around the test site's
// "/chips/start" visit, after which the browser keeps the cookie "chips" of
// localhost twice in one store: set at top level (unpartitioned) and set by a
// localhost frame of a 127.0.0.1 page (partitioned under 127.0.0.1).
// quillet-cache lists both rows and tells them apart by their partition;
// the partitioned row, deleted with the key the walk gave for it, goes from
// the browser's own database alone; and the browser, run again on the
// profile, still sees the unpartitioned cookie and no longer the other.

#include "cli_home.h"
#include <api_walk.h>
#include <sqlite_query.h>

#include <urlcache/api/url_cache_api.h>
#include <urlcache/source/entry_key.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillet::test_support {

inline constexpr const char *kChipsAddress = "Cookie:chips@localhost/";
// The partition the listing names for a cookie set in a frame of http://127.0.0.1:<port>.
inline constexpr const char *kChipsPartition = "http://127.0.0.1";

// How one engine keeps the two copies of the cookie.
struct ChipsStore {
    std::string cookieFile; // the browser's cookie database
    std::string keyColumn; // the column of the entry key that holds the partition
    std::string partitionedValue; // that column's value in the partitioned row, as the browser wrote it
    // That column of every "chips" row of localhost, in order, read with plain SQLite.
    std::string partitionsQuery;
};

// The partition of each row quillet-cache lists for the cookie ("-" for
// none), each row checked to come from the engine's cookie database.
inline std::vector<std::string> listedChipsPartitions(const std::string &home, const ChipsStore &store)
{
    const QTemporaryDir temp;
    const clitest::CliRun run
        = clitest::runCli({ QStringLiteral("--home"), QString::fromStdString(home), QStringLiteral("--find"),
                              QString::fromLatin1(kChipsAddress), QStringLiteral("--whole-string"),
                              QStringLiteral("--format"), QStringLiteral("json") },
            QString::fromStdString(home), temp.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    std::vector<std::string> partitions;
    for (const QByteArray &line : run.lines()) {
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(row.value(QStringLiteral("localPath")).toString().toStdString(), store.cookieFile);
        const QJsonValue partition = row.value(QStringLiteral("partition"));
        partitions.push_back(partition.isNull() ? "-" : partition.toString().toStdString());
    }
    std::sort(partitions.begin(), partitions.end());
    return partitions;
}

// Lists both copies apart, then deletes the partitioned one alone, through
// the URL cache API of the home the test points HOME at.
inline void expectPartitionedChipsDeletedAlone(const std::string &home, const ChipsStore &store)
{
    ASSERT_EQ(
        queryRows(store.cookieFile, store.partitionsQuery), (std::vector<std::string> { "", store.partitionedValue }))
        << "the browser did not keep both copies";
    EXPECT_EQ(listedChipsPartitions(home, store), (std::vector<std::string> { "-", kChipsPartition }));

    // The walk gives each copy its own key; the partitioned row is the one
    // whose key holds the partition the browser wrote.
    const std::vector<ListedEntry> entries = listUrlCache();
    const ListedEntry *partitioned = nullptr;
    int copies = 0;
    for (const ListedEntry &entry : entries) {
        if (entry.url != kChipsAddress)
            continue;
        ++copies;
        if (urlcache::entryKeyValue(entry.key, store.keyColumn) == store.partitionedValue)
            partitioned = &entry;
    }
    EXPECT_EQ(copies, 2);
    ASSERT_NE(partitioned, nullptr) << "no listed row has the partitioned row's key";
    EXPECT_EQ(partitioned->localFileName, store.cookieFile);
    EXPECT_EQ(plat::DeleteListedUrlCacheEntry(
                  partitioned->url.c_str(), partitioned->localFileName.c_str(), partitioned->key.c_str()),
        urlcache::DeleteOutcome::Deleted);

    EXPECT_EQ(queryRows(store.cookieFile, store.partitionsQuery), std::vector<std::string> { "" })
        << "exactly the partitioned row is gone";
    EXPECT_EQ(listedChipsPartitions(home, store), std::vector<std::string> { "-" });
}

// What a page of the visit saw in document.cookie, as it reported it with
// "/seen?<which>=..." in the site's log `log` from line `from` on; none when
// it reported nothing.
inline std::optional<std::string> seenCookies(
    const std::vector<std::string> &log, std::size_t from, const std::string &which)
{
    const std::string prefix = "GET /seen?" + which + "=";
    for (std::size_t i = from; i < log.size(); ++i) {
        if (log[i].starts_with(prefix)) {
            const std::string value = log[i].substr(prefix.size(), log[i].find(' ', prefix.size()) - prefix.size());
            return QUrl::fromPercentEncoding(QByteArray::fromStdString(value)).toStdString();
        }
    }
    return std::nullopt;
}

// Whether the document.cookie text `seen` holds the cookie `pair` ("name=value").
inline bool holdsCookie(const std::optional<std::string> &seen, const std::string &pair)
{
    if (!seen)
        return false;
    for (const QString &cookie : QString::fromStdString(*seen).split(QStringLiteral("; "))) {
        if (cookie.toStdString() == pair)
            return true;
    }
    return false;
}

// The first visit ("/chips/start", from line `from` on): each copy was set
// where it was meant to be and the frame saw its own.
inline void expectChipsSet(const std::vector<std::string> &log, std::size_t from)
{
    EXPECT_EQ(seenCookies(log, from, "top"), std::optional<std::string>("chips=top"));
    EXPECT_TRUE(holdsCookie(seenCookies(log, from, "framed"), "chips=framed"))
        << "the frame saw " << seenCookies(log, from, "framed").value_or("nothing");
}

// The visit after the deletion ("/chips/look", from line `from` on): the
// browser still sends the unpartitioned cookie at top level, the frame no
// longer has the partitioned one, and the browser did not write it back.
inline void expectOnlyUnpartitionedChipsLeft(
    const std::vector<std::string> &log, std::size_t from, const ChipsStore &store)
{
    EXPECT_EQ(seenCookies(log, from, "top"), std::optional<std::string>("chips=top"));
    const std::optional<std::string> framed = seenCookies(log, from, "framed");
    EXPECT_TRUE(framed.has_value()) << "the frame did not report";
    EXPECT_FALSE(holdsCookie(framed, "chips=framed")) << "the frame saw " << framed.value_or("nothing");
    EXPECT_EQ(queryRows(store.cookieFile, store.partitionsQuery), std::vector<std::string> { "" });
}

} // namespace quillet::test_support
