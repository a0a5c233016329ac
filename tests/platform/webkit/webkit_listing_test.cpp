// Listing WebKitGTK stores through the URL cache API: what each entry holds,
// and what is left out.

#include <api_walk.h>
#include <temp_home.h>
#include <tree_digest.h>
#include <webkit_home.h>

#include <urlcache/webkit/webkit_history_source.h>

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <set>

using namespace quillet::test_support;
namespace writer = quillet::webkitwriter;

namespace {

// Returns the first entry with this URL, or null if there is none. The pointer leads into the
// caller's vector, so it holds only while that vector lives unchanged.
const ListedEntry *find(const std::vector<ListedEntry> &listed, const std::string &url)
{
    const auto it = std::find_if(listed.begin(), listed.end(), [&](const ListedEntry &e) { return e.url == url; });
    return it == listed.end() ? nullptr : &*it;
}

// A multiset keeps repeats, so an entry listed twice fails the comparison, while the order of
// listing doesn't matter.
std::multiset<std::string> urlsOf(const std::vector<ListedEntry> &listed)
{
    std::multiset<std::string> urls;
    for (const ListedEntry &e : listed)
        urls.insert(e.url);
    return urls;
}

TEST(WebKitListing, CacheRecordsWithTheirSizesAndTimes)
{
    WebKitHome home;
    // write() returns the path of the record file, which is needed below to set its time and to
    // compare with localFileName.
    const std::string page = home.cache().write(response("http://127.0.0.1/page"));
    const std::string big = home.cache().write(response("http://127.0.0.1/big.js", 40000));
    writer::CachedResponse framed = response("http://127.0.0.1/framed.png", 10);
    framed.partition = "http://example.org"; // kept for the page that framed it
    home.cache().write(framed);
    writer::CachedResponse range = response("http://127.0.0.1/media.bin", 65536);
    range.range = "bytes=0-65535";
    range.status = 206;
    home.cache().write(range);
    // The last access shows in the record file's modification time.
    const timespec times[2] = { { kStored + 100, 0 }, { kStored + 100, 0 } };
    // This has to follow the write, which would otherwise set the time itself. The 100 seconds
    // past kStored keep the last access distinct from the time of storing, so a mix-up of the two
    // would show.
    ASSERT_EQ(::utimensat(AT_FDCWD, page.c_str(), times, 0), 0);

    // Storage version 16 (WebKitGTK of about 2020) has the same layout.
    const writer::NetworkCacheWriter older(home.cacheDir(), { 8, 7, 6, 5, 4, 3, 2, 1 }, 16);
    // Both writers fill the same cache folder, so records of two storage versions have to be
    // listed side by side.
    older.write(response("http://127.0.0.1/v16"));

    // listUrlCache() takes no path, so the home must be switched before the call and stay switched
    // while it runs.
    const ScopedHome scoped(home.root());
    const std::vector<ListedEntry> listed = listUrlCache();
    EXPECT_EQ(urlsOf(listed),
        (std::multiset<std::string> { "http://127.0.0.1/page", "http://127.0.0.1/big.js", "http://127.0.0.1/framed.png",
            "http://127.0.0.1/media.bin", "http://127.0.0.1/v16" }));
    const ListedEntry *p = find(listed, "http://127.0.0.1/page");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->localFileName, page);
    EXPECT_EQ(p->type, 0x1u);
    EXPECT_EQ(p->size, 100u);
    // The stored time has a fraction: half a second past kStored. Cutting it to whole seconds
    // would fail here, and on the next line too, where the expiry is 3600 seconds after that same
    // moment.
    EXPECT_EQ(p->lastSync, fileTimeOf(kStored) + kFileTimeSecond / 2);
    EXPECT_EQ(p->expires, p->lastSync + 3600 * kFileTimeSecond);
    EXPECT_EQ(p->lastModified, fileTimeOf(kModified));
    EXPECT_EQ(p->lastAccess, fileTimeOf(kStored + 100));

    const ListedEntry *b = find(listed, "http://127.0.0.1/big.js");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->size, 40000u) << "the body in Blobs/ counts";
    // A partial response keeps the 0x1 of a whole one and adds 0x10000, giving 0x10001.
    EXPECT_EQ(find(listed, "http://127.0.0.1/media.bin")->type, 0x10001u) << "one range of a resource";
}

TEST(WebKitListing, LeavesOutWhatWebKitWouldNotServe)
{
    WebKitHome home;
    home.cache().write(response("http://127.0.0.1/kept"));
    writer::CachedResponse sub = response("http://127.0.0.1/");
    // Apart from its type this is an ordinary response, so the type alone must keep it out of the
    // listing.
    sub.type = "SubResources";
    home.cache().write(sub);
    // A record under a name that is not its key's hash, one of an unknown
    // version, and files that are no records.
    const std::string stray = home.cache().write(response("http://127.0.0.1/renamed"));
    // The last 40 characters of the path are the hash. Replacing them with as many "A"s leaves the
    // record whole, in its folder and under a name of the right length, so only the comparison of
    // name and key can tell it apart.
    ASSERT_EQ(::rename(stray.c_str(), (stray.substr(0, stray.size() - 40) + std::string(40, 'A')).c_str()), 0);
    // Version 15 is one below the 16 that the test above expects to be listed.
    const writer::NetworkCacheWriter old(home.cacheDir(), { 1, 2, 3, 4, 5, 6, 7, 8 }, 15);
    old.write(response("http://127.0.0.1/old"));
    const std::string resource = home.cache().resourceDir("");
    // resourceDir() gives a full path while the tree's write() wants one relative to the root, so
    // the root and the slash after it are cut off: with a root of 6 characters, substr(7).
    home.tree().write(resource.substr(home.root().size() + 1) + "/" + std::string(40, 'B'), "not a record");
    home.tree().write(resource.substr(home.root().size() + 1) + "/" + std::string(40, 'C'), "");

    const ScopedHome scoped(home.root());
    // Six files were put into the cache and one may be listed. An unreadable or empty file must
    // not end the listing either, or "kept" could be lost with it.
    EXPECT_EQ(urlsOf(listUrlCache()), (std::multiset<std::string> { "http://127.0.0.1/kept" }));
}

TEST(WebKitListing, CookiesFromSqliteAndText)
{
    WebKitHome home;
    // A cookie's URL is put together as name, "@", domain and path. The second one becomes
    // "Cookie:pref@.example.org/app", with the domain's leading dot kept.
    writer::writeCookieDatabase(home.cookies(),
        { { "sessid", "abc123", "127.0.0.1", "/", kStored + 86400 },
            { "pref", "dark", ".example.org", "/app", kStored + 3600, true } });
    writer::writeCookieText(
        home.path(".surf/cookies.txt"), { { "surfed", "yes", "127.0.0.1", "/", kStored + 60, true } });
    // A file whose name merely begins like cookies.txt must not add entries.
    home.tree().write(".surf/cookies-extra", "");
    // Comments and broken lines in cookies.txt are skipped.
    QFile text(QString::fromStdString(home.path(".surf/cookies.txt")));
    // Append mode keeps the good cookie written above, which must still be listed despite the
    // broken lines after it.
    ASSERT_TRUE(text.open(QIODevice::Append));
    // In order: a comment, an empty line, a line with too few fields, and one with all seven
    // fields whose expiry, "soon", is no number.
    text.write("# Netscape HTTP Cookie File\n\nbroken\tline\n127.0.0.1\tFALSE\t/\tFALSE\tsoon\tbad\tx\n");
    text.close();

    const ScopedHome scoped(home.root());
    const std::vector<ListedEntry> listed = listUrlCache();
    EXPECT_EQ(urlsOf(listed),
        (std::multiset<std::string> {
            "Cookie:sessid@127.0.0.1/", "Cookie:pref@.example.org/app", "Cookie:surfed@127.0.0.1/" }));
    const ListedEntry *sessid = find(listed, "Cookie:sessid@127.0.0.1/");
    ASSERT_NE(sessid, nullptr);
    EXPECT_EQ(sessid->localFileName, home.cookies());
    // Cookies add 0x100000 to the 0x1 of a plain cache entry; the history entries in the next test
    // add 0x200000.
    EXPECT_EQ(sessid->type, 0x100001u);
    EXPECT_EQ(sessid->size, 6u);
    EXPECT_EQ(sessid->expires, fileTimeOf(kStored + 86400));
    EXPECT_EQ(sessid->lastSync, 0u) << "libsoup keeps no creation time";
    const ListedEntry *surfed = find(listed, "Cookie:surfed@127.0.0.1/");
    ASSERT_NE(surfed, nullptr);
    EXPECT_EQ(surfed->localFileName, home.path(".surf/cookies.txt"));
    EXPECT_EQ(surfed->expires, fileTimeOf(kStored + 60));
}

TEST(WebKitListing, EpiphanyAndLuakitHistory)
{
    WebKitHome home;
    // Two visits, one minute apart, make one entry, and its times are those of the later visit,
    // kStored.
    writer::writeEpiphanyHistory(home.history(),
        { { "http://127.0.0.1/now", "now", { kStored * 1000000, (kStored - 60) * 1000000 } },
            // A profile from before 3.26 kept seconds.
            { "http://127.0.0.1/old", "old", { kStored - 86400 } } });
    writer::writeLuakitHistory(
        home.path(".local/share/luakit/history.db"), { { "http://127.0.0.1/lua", "lua", { kStored - 5 } } });

    const ScopedHome scoped(home.root());
    const std::vector<ListedEntry> listed = listUrlCache();
    EXPECT_EQ(urlsOf(listed),
        (std::multiset<std::string> {
            "Visited: http://127.0.0.1/now", "Visited: http://127.0.0.1/old", "Visited: http://127.0.0.1/lua" }));
    const ListedEntry *now = find(listed, "Visited: http://127.0.0.1/now");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->type, 0x200001u);
    EXPECT_EQ(now->localFileName, home.history());
    EXPECT_EQ(now->lastModified, fileTimeOf(kStored));
    EXPECT_EQ(now->lastAccess, fileTimeOf(kStored));
    // Both units stand in one database, so the unit has to be settled value by value and not once
    // per file.
    EXPECT_EQ(find(listed, "Visited: http://127.0.0.1/old")->lastModified, fileTimeOf(kStored - 86400));
    EXPECT_EQ(find(listed, "Visited: http://127.0.0.1/lua")->lastModified, fileTimeOf(kStored - 5));
}

TEST(WebKitListing, EpiphanyTimeUnitsToldApartBySize)
{
    using quillet::urlcache::webkit::fileTimeFromEpiphanyTime;
    // Zero stays zero and doesn't become the start of 1970, which as a file time is far from zero.
    EXPECT_EQ(fileTimeFromEpiphanyTime(0), 0u);
    EXPECT_EQ(fileTimeFromEpiphanyTime(kStored), fileTimeOf(kStored));
    EXPECT_EQ(fileTimeFromEpiphanyTime(kStored * 1000000), fileTimeOf(kStored));
    // The border lies at 100000000000. One below it is still taken as seconds; the border itself
    // is microseconds, and divided by 1000000 gives 100000 seconds, a little over a day after the
    // start of 1970.
    EXPECT_EQ(fileTimeFromEpiphanyTime(99999999999), fileTimeOf(99999999999)) << "seconds, year 5138";
    EXPECT_EQ(fileTimeFromEpiphanyTime(100000000000), fileTimeOf(100000)) << "microseconds, 1970-01-02";
    // Damaged values stop at a far year instead of overflowing.
    EXPECT_EQ(fileTimeFromEpiphanyTime(INT64_MAX), fileTimeFromEpiphanyTime(900000000000000000));
    // The cap is the same moment in both units: 900000000000000000 microseconds are 900000000000
    // seconds. Counted from 1601 in steps of 100 nanoseconds that is about 9.12e18, which still
    // fits below INT64_MAX, about 9.22e18.
    EXPECT_EQ(quillet::urlcache::fileTimeFromUnixSeconds(INT64_MAX), fileTimeOf(900000000000));
}

TEST(WebKitListing, ListingChangesNoByte)
{
    WebKitHome home;
    home.cache().write(response("http://127.0.0.1/a"));
    home.cache().write(response("http://127.0.0.1/b", 20000));
    writer::writeCookieDatabase(home.cookies(), { { "c", "v", "127.0.0.1", "/", kStored } });
    writer::writeEpiphanyHistory(home.history(), { { "http://127.0.0.1/a", "a", { kStored * 1000000 } } });
    // The digest is taken after the last write and before the listing, so any difference comes
    // from reading the stores.
    const auto before = treeDigest(home.root());
    const ScopedHome scoped(home.root());
    // Two cache records, one cookie and one visited page. The count shows that every store was
    // really opened; a listing that read nothing would leave the digest unchanged too.
    EXPECT_EQ(listUrlCache().size(), 4u);
    EXPECT_EQ(treeDigest(home.root()), before);
}

} // namespace
