// Kept sites and caches partitioned by top-level site, in real cache files of
// all three engines: an entry cached for a kept site stays, whatever the host
// of its own address; the same address cached for another site does not.

#include "network_cache_writer.h"
#include <api_walk.h>
#include <chromium_fixture.h>
#include <firefox_home.h>
#include <temp_home.h>
#include <webkit_home.h>

#include <quillet/host/kept_entry.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace quillet::test_support;
using quillet::host::keepsListedEntry;
using quillet::keptsites::KeptSites;

// One home with a Chromium, a Firefox and a GNOME Web cache, each holding
// the same third-party script cached for two top-level sites, and a page of
// the kept site cached for another one.
struct PartitionedHome {
    PartitionedHome()
        : chromium(firefox.home() + "/.config", firefox.home() + "/.cache")
        , webkit(firefox.tree().path(".cache/epiphany/WebKitCache"))
    {
        for (const std::string host : { "kept.example", "other.example" })
            add(host, kScript);
        add("other.example", kPage);
    }

    // `url` cached for the top-level site https://`host` in each engine.
    void add(const std::string &host, const std::string &url)
    {
        CachedResponse chromiumEntry;
        chromiumEntry.key = "1/0/_dk_https://" + host + " https://" + host + ' ' + url;
        chromiumEntry.body = "body";
        chromium.addCacheEntry(chromiumEntry);
        quillet::firefoxwriter::Cache2EntryContent firefoxEntry;
        firefoxEntry.key = "O^partitionKey=%28https%2C" + host + "%29,:" + url;
        firefoxEntry.data = "body";
        firefox.addCacheEntry(firefoxEntry);
        quillet::webkitwriter::CachedResponse record = response(url);
        record.partition = host;
        webkit.write(record);
    }

    static inline const std::string kScript = "https://cdn.test/tracker.js";
    static inline const std::string kPage = "https://kept.example/inbox";

    FirefoxHome firefox;
    ChromiumProfileFixture chromium;
    quillet::webkitwriter::NetworkCacheWriter webkit;
};

// Which engine's cache a local file lies in.
std::string engineOf(const std::string &localFile)
{
    if (localFile.find("/chromium/") != std::string::npos)
        return "chromium";
    return localFile.find("/mozilla/") != std::string::npos ? "firefox" : "webkit";
}

} // namespace

TEST(KeptEntry, AnEntryCachedForAKeptSiteStaysInEveryEngine)
{
    PartitionedHome home;
    const ScopedHome scoped(home.firefox.home());
    const KeptSites kept = KeptSites::fromText(u"kept.example");
    // Per engine: how many rows of each address the list keeps, of how many.
    std::map<std::string, std::pair<int, int>> script, page;
    for (const ListedEntry &entry : listUrlCache()) {
        auto &tally = entry.url == PartitionedHome::kScript ? script : page;
        auto &[keptRows, rows] = tally[engineOf(entry.localFileName)];
        ++rows;
        if (keepsListedEntry(kept, std::string_view(entry.url), entry.localFileName))
            ++keptRows;
        // The windows ask with the texts of the row.
        EXPECT_EQ(keepsListedEntry(kept, QAnyStringView(QString::fromStdString(entry.url)),
                      QString::fromStdString(entry.localFileName)),
            keepsListedEntry(kept, std::string_view(entry.url), entry.localFileName));
    }
    for (const char *engine : { "chromium", "firefox", "webkit" }) {
        SCOPED_TRACE(engine);
        // The script cached for kept.example stays, the one cached for other.example goes.
        EXPECT_EQ(script[engine], std::make_pair(1, 2));
        // A page of the kept site stays, whichever site it was cached for.
        EXPECT_EQ(page[engine], std::make_pair(1, 1));
    }

    // With no list nothing is kept, and no entry is read to find that out.
    for (const ListedEntry &entry : listUrlCache())
        EXPECT_FALSE(keepsListedEntry(KeptSites(), std::string_view(entry.url), entry.localFileName));
}

namespace {

TEST(KeptEntry, ACookieStaysWithTheSiteItIsPartitionedUnderAndItsHostWhateverItsPartition)
{
    // Keys as the cookie sources list them; the list keeps kept.example.
    const KeptSites kept = KeptSites::fromText(u"kept.example");
    const struct {
        const char *address;
        const char *key;
        bool kept;
    } cases[] = {
        { "Cookie:t@tracker.test/", "originAttributes=%5EpartitionKey%3D%2528https%252Ckept.example%2529", true },
        { "Cookie:t@tracker.test/", "originAttributes=%5EpartitionKey%3D%2528https%252Cother.example%2529", false },
        { "Cookie:t@tracker.test/",
            "originAttributes=%5EuserContextId%3D2%26partitionKey%3D%2528https%252Cwww.kept.example%252C8443%2529",
            true },
        { "Cookie:t@tracker.test/", "originAttributes=%5EuserContextId%3D2", false },
        { "Cookie:t@tracker.test/", "originAttributes=", false },
        { "Cookie:t@tracker.test/",
            "top_frame_site_key=https%3A%2F%2Fkept.example&has_cross_site_ancestor=1&source_scheme=2&source_port=443",
            true },
        { "Cookie:t@tracker.test/", "top_frame_site_key=&has_cross_site_ancestor=1&source_scheme=2&source_port=443",
            false },
        { "Cookie:t@tracker.test/", "top_frame_site_key=https%3A%2F%2Fnotkept.example", false },
        // The kept host's own cookie, partitioned under another site.
        { "Cookie:s@.kept.example/",
            "top_frame_site_key=https%3A%2F%2Fother.example&has_cross_site_ancestor=1&source_scheme=2&source_port=443",
            true },
        { "Cookie:s@kept.example/", "originAttributes=%5EpartitionKey%3D%2528https%252Cother.example%2529", true },
        // The host the store keeps decides, never a reading of the address:
        // a tracker's cookie named after the kept site goes, and the kept
        // site's cookie whose name looks like another host's stays.
        { "Cookie:x@kept.example/y@.evil.test/", "host=.evil.test&originAttributes=", false },
        { "Cookie:x@kept.example/y@.evil.test/", "host_key=.evil.test&top_frame_site_key=", false },
        { "Cookie:x@evil.test/y@.kept.example/", "host=.kept.example&originAttributes=", true },
        { "Cookie:x@evil.test/y@kept.example/", "host_key=kept.example&top_frame_site_key=", true },
        { "Cookie:x@tracker.test/", "host=%5B%3A%3A1%5D&originAttributes=", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.key);
        EXPECT_EQ(keepsListedEntry(kept, std::string_view(c.address), std::string(), c.key), c.kept);
        EXPECT_EQ(
            keepsListedEntry(kept, QAnyStringView(QString::fromUtf8(c.address)), QString(), QString::fromUtf8(c.key)),
            c.kept);
        EXPECT_FALSE(keepsListedEntry(KeptSites(), std::string_view(c.address), std::string(), c.key));
    }
}

} // namespace
