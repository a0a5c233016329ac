// Deleting from WebKitGTK stores through the URL cache API: exactly the
// entries of an address, the shared bodies no record uses any more, history
// kept consistent, and nothing while the application runs.

#include <api_walk.h>
#include <file_holder.h>
#include <files.h>
#include <snapshot_watch.h>
#include <sqlite_query.h>
#include <temp_home.h>
#include <tree_digest.h>
#include <webkit_home.h>

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

using namespace quillet::test_support;
namespace writer = quillet::webkitwriter;

namespace {

// lstat looks at the name itself, so a dangling symbolic link counts as existing.
bool exists(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// The number of hard links, or 0 when the name is gone, which no existing file would report here.
// A shared body has one link for its name in Blobs/ and one for the "-blob" name beside each
// record that uses it.
nlink_t links(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
}

TEST(WebKitDeletion, RecordBodyLinkAndUnsharedBody)
{
    WebKitHome home;
    // Two addresses with the same large body share one file in Blobs/.
    const std::string a = home.cache().write(response("http://127.0.0.1/a.js", 30000));
    const std::string b = home.cache().write(response("http://127.0.0.1/b.js", 30000));
    const std::string kept = home.cache().write(response("http://127.0.0.1/kept"));
    // The file is named after the salted hash of the body, so equal bodies get the same name. The
    // string repeats what response() is expected to produce for this size: 30000 times the letter
    // b.
    const std::string blob
        = home.cache().versionDir() + "/Blobs/" + writer::hexOf(home.cache().saltedHash(std::string(30000, 'b')));
    // One name in Blobs/ and one "-blob" link for each of the two records.
    ASSERT_EQ(links(blob), 3u);

    const ScopedHome scoped(home.root());
    EXPECT_TRUE(deleteUrlCacheEntry("http://127.0.0.1/a.js").ok);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(a + "-blob"));
    EXPECT_EQ(links(blob), 2u) << "b.js still uses the body";
    EXPECT_TRUE(exists(b + "-blob"));

    EXPECT_TRUE(deleteUrlCacheEntry("http://127.0.0.1/b.js").ok);
    EXPECT_FALSE(exists(b));
    // Deleting the second record's link left only the name in Blobs/, a count of 1, and that is
    // the sign that the body is no longer used.
    EXPECT_FALSE(exists(blob)) << "no record uses the body any more";
    EXPECT_TRUE(exists(kept));

    // The address was deleted above, so asking again must report that nothing was found rather
    // than succeed a second time.
    const DeleteResult again = deleteUrlCacheEntry("http://127.0.0.1/a.js");
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, plat::ERROR_FILE_NOT_FOUND);
}

TEST(WebKitDeletion, EveryRecordOfTheAddressGoes)
{
    WebKitHome home;
    // Three records share one address: two differ in their byte range, and the third has no range
    // but another partition. A single deletion by address has to find them all, although each is a
    // separate record.
    writer::CachedResponse first = response("http://127.0.0.1/media.bin");
    first.range = "bytes=0-99";
    writer::CachedResponse second = first;
    second.range = "bytes=100-199";
    writer::CachedResponse framed = response("http://127.0.0.1/media.bin");
    framed.partition = "http://example.org";
    home.cache().write(first);
    home.cache().write(second);
    home.cache().write(framed);
    home.cache().write(response("http://127.0.0.1/other"));

    const ScopedHome scoped(home.root());
    EXPECT_TRUE(deleteUrlCacheEntry("http://127.0.0.1/media.bin").ok);
    const std::vector<ListedEntry> listed = listUrlCache();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].url, "http://127.0.0.1/other");
}

TEST(WebKitDeletion, NothingChangesWhileTheApplicationRuns)
{
    WebKitHome home;
    home.cache().write(response("http://127.0.0.1/a"));
    writer::writeCookieDatabase(home.cookies(), { { "c", "v", "127.0.0.1", "/", kStored } });
    // The cookie above takes kStored as it is, whereas the visit time is scaled by a million.
    writer::writeEpiphanyHistory(home.history(), { { "http://127.0.0.1/a", "a", { kStored * 1000000 } } });
    const ScopedHome scoped(home.root());
    {
        // The running application's network process holds its cookie database open.
        FileHolder application(home.cookies());
        ASSERT_TRUE(application.opened());
        // Digests the whole home and not just the three stores, so a stray temporary or journal
        // file would show up too.
        const auto before = treeDigest(home.root());
        // One address each for the cache, the cookies and the history. Only the cookie database is
        // held open, yet all three must be refused.
        for (const char *url : { "http://127.0.0.1/a", "Cookie:c@127.0.0.1/", "Visited: http://127.0.0.1/a" }) {
            const DeleteResult refused = deleteUrlCacheEntry(url);
            EXPECT_FALSE(refused.ok) << url;
            EXPECT_EQ(refused.error, plat::ERROR_SHARING_VIOLATION) << url;
        }
        // Compared while the holder is still alive; the deletions after this block do change the
        // tree.
        EXPECT_EQ(treeDigest(home.root()), before);
    }
    // Once it has quit, nothing it left behind blocks.
    for (const char *url : { "http://127.0.0.1/a", "Cookie:c@127.0.0.1/", "Visited: http://127.0.0.1/a" })
        EXPECT_TRUE(deleteUrlCacheEntry(url).ok) << url;
    EXPECT_TRUE(listUrlCache().empty());
}

TEST(WebKitDeletion, CookieRowsOfTheAddress)
{
    WebKitHome home;
    // Two cookies share name and host but differ in path, and two share host and path but differ
    // in name, so only a match on all three parts removes exactly one row.
    writer::writeCookieDatabase(home.cookies(),
        { { "sessid", "1", "127.0.0.1", "/", kStored }, { "sessid", "2", "127.0.0.1", "/app", kStored },
            { "other", "3", "127.0.0.1", "/", kStored } });
    const ScopedHome scoped(home.root());
    EXPECT_TRUE(deleteUrlCacheEntry("Cookie:sessid@127.0.0.1/").ok);
    EXPECT_EQ(queryInt(home.cookies(), "SELECT count(*) FROM moz_cookies"), 2);
    EXPECT_EQ(queryInt(home.cookies(), "SELECT count(*) FROM moz_cookies WHERE path = '/app'"), 1);
    // Text that would change the statement is only ever a value.
    EXPECT_FALSE(deleteUrlCacheEntry("Cookie:x' OR '1'='1").ok);
    EXPECT_EQ(queryInt(home.cookies(), "SELECT count(*) FROM moz_cookies"), 2);
}

TEST(WebKitDeletion, CookieTextLineRewrittenInPlace)
{
    WebKitHome home;
    const std::string jar = home.path(".surf/cookies.txt");
    const std::string header = "# Netscape HTTP Cookie File\n";
    // The header must be there first, because writeCookieText adds its lines behind what the file
    // already holds.
    home.tree().write(".surf/cookies.txt", header);
    writer::writeCookieText(jar,
        { { "a", "1", "127.0.0.1", "/", kStored }, { "gone", "2", "127.0.0.1", "/", kStored, true },
            { "b", "3", ".example.org", "/", kStored } });
    ASSERT_EQ(::chmod(jar.c_str(), 0600), 0);
    const ScopedHome scoped(home.root());
    EXPECT_TRUE(deleteUrlCacheEntry("Cookie:gone@127.0.0.1/").ok);
    QFile file(QString::fromStdString(jar));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the complete file: the comment line, the order of the other cookies and their
    // tab-separated fields must survive, with only the deleted line gone. The second field is TRUE
    // for the domain with a leading dot and FALSE for the plain host.
    EXPECT_EQ(file.readAll().toStdString(),
        header + "127.0.0.1\tFALSE\t/\tFALSE\t" + std::to_string(kStored) + "\ta\t1\n.example.org\tTRUE\t/\tFALSE\t"
            + std::to_string(kStored) + "\tb\t3\n");
    struct stat st { };
    ASSERT_EQ(::stat(jar.c_str(), &st), 0);
    // The replacement must carry over the restrictive mode set above, since the jar holds cookie
    // values.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The folder held a single file at the start, so one digest entry means that only the jar is
    // there.
    EXPECT_EQ(treeDigest(home.path(".surf")).size(), 1u) << "no temporary file left";
}

// Root deleting a cookie in a user's jar leaves the jar the user's, with its
// mode, so the user's browser reads it as before.
TEST(WebKitDeletion, ARewrittenJarKeepsItsOwnerAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a jar to another user needs root";
    WebKitHome home;
    const std::string jar = home.path(".surf/cookies.txt");
    home.tree().write(".surf/cookies.txt", "# Netscape HTTP Cookie File\n");
    writer::writeCookieText(
        jar, { { "a", "1", "127.0.0.1", "/", kStored }, { "gone", "2", "127.0.0.1", "/", kStored } });
    // Ownership is handed over after the last write and the mode is set after that, because
    // changing the owner may clear mode bits.
    giveToNobody(home.root());
    ASSERT_EQ(::chmod(jar.c_str(), 0640), 0);
    struct stat before { };
    ASSERT_EQ(::stat(jar.c_str(), &before), 0);

    const ScopedHome scoped(home.root());
    EXPECT_TRUE(deleteUrlCacheEntry("Cookie:gone@127.0.0.1/").ok);
    struct stat after { };
    ASSERT_EQ(::stat(jar.c_str(), &after), 0);
    // A new inode shows that another file took over the name. A file created by root would belong
    // to root, so owner, group and mode have to be put onto the replacement explicitly.
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten, not changed in place";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // The mask 07777 includes the set-user-ID, set-group-ID and sticky bits, so a replacement that
    // gained one of them fails as well.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST(WebKitDeletion, LinksAreNeverFollowed)
{
    WebKitHome home;
    // cookies.txt as a link to a file elsewhere: not a store of surf's.
    const std::string line = "127.0.0.1\tFALSE\t/\tFALSE\t1797327757\tx\t1\n";
    // A well-formed line for the very cookie deleted below, so following the link would find a
    // match and change this file.
    home.tree().write("elsewhere.txt", line);
    home.tree().makeFolder(".surf");
    ASSERT_EQ(::symlink(home.path("elsewhere.txt").c_str(), home.path(".surf/cookies.txt").c_str()), 0);
    // A record's body link replaced by a symbolic link to a file elsewhere.
    const std::string record = home.cache().write(response("http://127.0.0.1/big", 20000));
    // The real body link has to go first, as symlink does not replace an existing name.
    ASSERT_EQ(::unlink((record + "-blob").c_str()), 0);
    ASSERT_EQ(::symlink(home.path("elsewhere.txt").c_str(), (record + "-blob").c_str()), 0);

    const ScopedHome scoped(home.root());
    EXPECT_FALSE(deleteUrlCacheEntry("Cookie:x@127.0.0.1/").ok);
    // The foreign link does not block the deletion: the record itself goes and the link is left
    // where it is.
    EXPECT_TRUE(deleteUrlCacheEntry("http://127.0.0.1/big").ok);
    EXPECT_FALSE(exists(record));
    QFile elsewhere(QString::fromStdString(home.path("elsewhere.txt")));
    ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
    EXPECT_EQ(elsewhere.readAll().toStdString(), line);
    EXPECT_TRUE(exists(record + "-blob")) << "a symbolic link is not WebKit's body link";
}

TEST(WebKitDeletion, EpiphanyPageWithItsVisitsAndHost)
{
    WebKitHome home;
    // Six visits in total: three for a, one for b and two for the page on the other host. The
    // first two pages share a host, so that host starts with four visits.
    writer::writeEpiphanyHistory(home.history(),
        { { "http://127.0.0.1/a", "a", { 1, 2, 3 } }, { "http://127.0.0.1/b", "b", { 4 } },
            { "http://example.org/only", "only", { 5, 6 } } });
    const std::string db = home.history();
    const ScopedHome scoped(home.root());

    EXPECT_TRUE(deleteUrlCacheEntry("Visited: http://127.0.0.1/a").ok);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM urls WHERE url = ?1", "http://127.0.0.1/a"), 0);
    // Taking away the three visits of a leaves one for b and two for the other host.
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM visits"), 3);
    // The host's counter has to fall along with its visits, from 4 to 1, while its row stays
    // because b still needs it.
    EXPECT_EQ(queryInt(db, "SELECT visit_count FROM hosts WHERE url = ?1", "http://127.0.0.1/"), 1);

    EXPECT_TRUE(deleteUrlCacheEntry("Visited: http://example.org/only").ok);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM hosts WHERE url = ?1", "http://example.org/"), 0)
        << "a host without addresses goes";
    // Only the visit of b remains, as both visits of the deleted page went with it.
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM visits"), 1);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM hosts"), 1);
}

TEST(WebKitDeletion, LuakitPage)
{
    WebKitHome home;
    // Luakit's store has a schema of its own: a single history table whose address column is
    // called uri, without the separate visits and hosts of Epiphany.
    const std::string db = home.path(".local/share/luakit/history.db");
    writer::writeLuakitHistory(
        db, { { "http://127.0.0.1/a", "a", { kStored } }, { "http://127.0.0.1/b", "b", { kStored } } });
    const ScopedHome scoped(home.root());
    EXPECT_TRUE(deleteUrlCacheEntry("Visited: http://127.0.0.1/a").ok);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM history"), 1);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM history WHERE uri = ?1", "http://127.0.0.1/b"), 1);
}

// A series of deletions changes the database through the connection kept
// between them: every deletion of the series goes through, and no private
// copy of the database is taken, not even for an address that is not there.
TEST(WebKitDeletion, ASeriesChangesTheDatabaseWithoutCopyingIt)
{
    // One run per kind of database, so both go through the same steps and differ only in how they
    // are filled and read back.
    struct Case {
        const char *name;
        std::function<void(const WebKitHome &)> write;
        std::vector<std::string> deleted; // in this order
        std::string absent; // an address of the same kind that is not there
        std::function<std::vector<std::string>(const WebKitHome &)> rows;
        std::vector<std::string> left; // the rows afterwards
    };
    const auto page = [](const char *url) { return writer::HistoryPage { url, "t", { kStored * 1000000 } }; };
    const Case cases[] = {
        { "libsoup cookies",
            [](const WebKitHome &home) {
                writer::writeCookieDatabase(home.cookies(),
                    { { "a", "1", "127.0.0.1", "/", kStored }, { "b", "2", "127.0.0.1", "/", kStored },
                        { "c", "3", "127.0.0.1", "/x", kStored }, { "keep", "4", "127.0.0.1", "/", kStored } });
            },
            { "Cookie:a@127.0.0.1/", "Cookie:c@127.0.0.1/x", "Cookie:b@127.0.0.1/" }, "Cookie:a@127.0.0.1/",
            [](const WebKitHome &home) { return queryRows(home.cookies(), "SELECT name FROM moz_cookies"); },
            { "keep" } },
        { "Epiphany history",
            [&](const WebKitHome &home) {
                // Each page has a single visit, so the one page that is kept must leave exactly
                // one visit behind.
                writer::writeEpiphanyHistory(home.history(),
                    { page("http://127.0.0.1/a"), page("http://127.0.0.1/b"), page("http://127.0.0.1/c"),
                        page("http://127.0.0.1/keep") });
            },
            { "Visited: http://127.0.0.1/b", "Visited: http://127.0.0.1/a", "Visited: http://127.0.0.1/c" },
            "Visited: http://127.0.0.1/none",
            [](const WebKitHome &home) {
                std::vector<std::string> rows = queryRows(home.history(), "SELECT url FROM urls");
                // Adds the number of visits as an extra row, so visits left behind by a deleted
                // page would make the comparison fail.
                rows.push_back("visits " + std::to_string(queryInt(home.history(), "SELECT count(*) FROM visits")));
                return rows;
            },
            { "http://127.0.0.1/keep", "visits 1" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WebKitHome home;
        c.write(home);
        const ScopedHome scoped(home.root());
        // One entry more than will be deleted, namely the one that stays. The listing is done
        // before the watch starts, so a copy taken for listing would not be counted.
        ASSERT_EQ(listUrlCache().size(), c.deleted.size() + 1);
        SnapshotWatch watch;
        ASSERT_TRUE(watch.isWatching());
        for (const std::string &address : c.deleted)
            EXPECT_TRUE(deleteUrlCacheEntry(address).ok) << address;
        // Asked last, while the same series is still going on. For the cookies it is an address
        // deleted a moment ago, so this also shows that the earlier deletion is visible to the
        // later lookup.
        const DeleteResult absent = deleteUrlCacheEntry(c.absent);
        EXPECT_FALSE(absent.ok);
        EXPECT_EQ(absent.error, plat::ERROR_FILE_NOT_FOUND);
        // Read before the rows are queried, so the count covers the deletions alone.
        EXPECT_EQ(watch.snapshotsTaken(), 0);
        EXPECT_EQ(c.rows(home), c.left);
    }
}

// A store answers only for the addresses it holds: while its application
// runs, an address that is not there is not found rather than refused, and
// a damaged database holds none; neither stops a deletion elsewhere.
TEST(WebKitDeletion, AddressesAStoreDoesNotHoldAreNotFoundThere)
{
    WebKitHome home;
    writer::writeCookieDatabase(home.cookies(), { { "c", "v", "127.0.0.1", "/", kStored } });
    writer::writeEpiphanyHistory(home.history(), { { "http://127.0.0.1/a", "a", { kStored * 1000000 } } });
    // Two files that are no SQLite databases lie where Luakit keeps its own, so every lookup of a
    // cookie or a visited page has to get past one of them.
    home.tree().write(".local/share/luakit/cookies.db", "not a database");
    home.tree().write(".local/share/luakit/history.db", "not a database");
    const ScopedHome scoped(home.root());
    struct Case {
        const char *address;
        // Also tells whether the entry exists: a sharing violation is expected just for the two
        // addresses that are stored, and the last loop relies on this.
        plat::DWORD whileRunning;
    };
    const Case cases[] = {
        { "Cookie:c@127.0.0.1/", plat::ERROR_SHARING_VIOLATION },
        { "Cookie:absent@127.0.0.1/", plat::ERROR_FILE_NOT_FOUND },
        { "Visited: http://127.0.0.1/a", plat::ERROR_SHARING_VIOLATION },
        { "Visited: http://127.0.0.1/absent", plat::ERROR_FILE_NOT_FOUND },
    };
    const auto before = treeDigest(home.root());
    {
        FileHolder application(home.cookies());
        ASSERT_TRUE(application.opened());
        for (const Case &c : cases) {
            const DeleteResult refused = deleteUrlCacheEntry(c.address);
            EXPECT_FALSE(refused.ok) << c.address;
            EXPECT_EQ(refused.error, c.whileRunning) << c.address;
        }
        // The refusals must leave no trace, neither in the stores in use nor in the damaged ones.
        EXPECT_EQ(treeDigest(home.root()), before);
    }
    for (const Case &c : cases) {
        const DeleteResult result = deleteUrlCacheEntry(c.address);
        // With the holder gone, the addresses that were refused can be deleted, while the absent
        // ones are still not found.
        EXPECT_EQ(result.ok, c.whileRunning == plat::ERROR_SHARING_VIOLATION) << c.address;
        if (!result.ok) {
            EXPECT_EQ(result.error, plat::ERROR_FILE_NOT_FOUND) << c.address;
        }
    }
    EXPECT_TRUE(listUrlCache().empty());
    QFile damaged(QString::fromStdString(home.path(".local/share/luakit/cookies.db")));
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    // The damaged file must be left as it is, neither repaired nor replaced by an empty database.
    EXPECT_EQ(damaged.readAll().toStdString(), "not a database");
}

} // namespace

// A record whose files cannot all go: the record, which lists the entry, is
// removed last and only when the rest went, so the entry stays listed and a
// later deletion finishes it. The answer tells nothing changed from a part
// changed. Folders without write permission stand for files that cannot go.
TEST(WebKitDeletion, ARecordThatCannotAllGoStaysListedAndTheAnswerSaysHowMuchWent)
{
    // Root may remove files from a folder without write permission, so neither of the two failures
    // could be produced.
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    struct Case {
        const char *name;
        bool lockRecords; // the record's own folder
        bool lockBlobs; // the folder of the shared bodies
        quillet::urlcache::DeleteOutcome outcome;
        bool linkStays;
    };
    // The "-blob" link lies in the record's folder. With that folder locked nothing can be
    // removed, so the answer is Failed and the link stays. With Blobs/ locked the link goes but
    // the shared body cannot, so the answer is PartlyDeleted and the record is kept.
    const Case cases[] = {
        { "record folder locked", true, false, quillet::urlcache::DeleteOutcome::Failed, true },
        { "body folder locked", false, true, quillet::urlcache::DeleteOutcome::PartlyDeleted, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WebKitHome home;
        const std::string url = "http://127.0.0.1/big.js";
        const std::string record = home.cache().write(response(url, 30000));
        const std::string blob
            = home.cache().versionDir() + "/Blobs/" + writer::hexOf(home.cache().saltedHash(std::string(30000, 'b')));
        // One name in Blobs/ and one link beside the single record, so this deletion has to remove
        // the body as well.
        ASSERT_EQ(links(blob), 2u);
        const std::string recordFolder = record.substr(0, record.rfind('/'));
        const std::string blobFolder = home.cache().versionDir() + "/Blobs";
        const ScopedHome scoped(home.root());
        const std::vector<ListedEntry> before = listUrlCache();
        // The pointer leads into the list above, which therefore has to stay alive; the file name
        // is copied out because it is used again after the listing has changed.
        const ListedEntry *listed = findListed(before, url);
        ASSERT_NE(listed, nullptr);
        const std::string localFile = listed->localFileName;

        if (c.lockRecords) {
            // Mode 0555 forbids creating and removing names in the folder but still allows reading
            // and entering it, so the listing keeps working.
            ASSERT_EQ(::chmod(recordFolder.c_str(), 0555), 0);
        }
        if (c.lockBlobs) {
            ASSERT_EQ(::chmod(blobFolder.c_str(), 0555), 0);
        }
        EXPECT_EQ(plat::DeleteListedUrlCacheEntry(url.c_str(), localFile.c_str()), c.outcome);
        EXPECT_TRUE(exists(record));
        EXPECT_TRUE(exists(blob));
        EXPECT_EQ(exists(record + "-blob"), c.linkStays);
        // The pointer refers to a temporary list, so it is only compared with null and not kept.
        EXPECT_NE(findListed(listUrlCache(), url), nullptr) << "the entry stays listed";

        // Both folders become writable again whichever was locked, so the second attempt can
        // finish.
        ASSERT_EQ(::chmod(recordFolder.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(blobFolder.c_str(), 0755), 0);
        EXPECT_EQ(
            plat::DeleteListedUrlCacheEntry(url.c_str(), localFile.c_str()), quillet::urlcache::DeleteOutcome::Deleted);
        EXPECT_FALSE(exists(record));
        // After the partial deletion the link beside the record was already gone, so the second
        // attempt has to find the body without it.
        EXPECT_FALSE(exists(blob)) << "the body left behind goes with the record";
        EXPECT_EQ(findListed(listUrlCache(), url), nullptr);
    }
}

// Hostile names in every WebKit store: a byte that is not UTF-8 beside its
// U+FFFD twin, a NUL in a cache key, an '@' inside a cookie name. Each listed
// address deletes exactly its own row, and the twin stays.
TEST(WebKitDeletion, EveryListedAddressDeletesExactlyItsOwnRow)
{
    WebKitHome home;
    // The UTF-8 form of U+FFFD. If a listing merely replaced the invalid byte FF with this
    // character, both rows of a pair would show the same address.
    const std::string fffd = "\xEF\xBF\xBD";
    writer::writeCookieDatabase(home.cookies(),
        { { "a\xFF", "1", "127.0.0.1", "/", kStored }, { "a" + fffd, "2", "127.0.0.1", "/", kStored },
            { "n@me", "3", "127.0.0.1", "/", kStored } });
    home.tree().write(".surf/cookies.txt", "# Netscape HTTP Cookie File\n");
    writer::writeCookieText(home.path(".surf/cookies.txt"),
        { { "b\xFF", "1", "127.0.0.1", "/", kStored }, { "b" + fffd, "2", "127.0.0.1", "/", kStored } });
    writer::writeEpiphanyHistory(
        home.history(), { { "http://127.0.0.1/p\xFF", "p", { 1 } }, { "http://127.0.0.1/p" + fffd, "q", { 2 } } });
    // The explicit length of 20 keeps the NUL and the y behind it. Read as a C string, the key
    // would end at x and equal the one written next.
    home.cache().write(response(std::string("http://127.0.0.1/x\0y", 20)));
    home.cache().write(response("http://127.0.0.1/x"));
    const ScopedHome scoped(home.root());

    const std::vector<ListedEntry> all = listUrlCache();
    // Three cookies in the database, two in the text jar, two history pages and two cache records.
    ASSERT_EQ(all.size(), 9u);
    // A row is identified by its address together with its local file name, the same pair that the
    // deletion is given.
    std::set<std::pair<std::string, std::string>> left;
    for (const ListedEntry &e : all)
        left.insert({ e.url, e.localFileName });
    ASSERT_EQ(left.size(), all.size()) << "every row has an address of its own";
    // Goes through the list made before the first deletion, so each address must remain valid
    // while the rows around it disappear.
    for (const ListedEntry &row : all) {
        SCOPED_TRACE(row.url);
        // Both values are passed as C strings and would be cut at a NUL, so the listed address
        // must tell the two cache keys apart without containing one.
        EXPECT_EQ(plat::DeleteListedUrlCacheEntry(row.url.c_str(), row.localFileName.c_str()),
            quillet::urlcache::DeleteOutcome::Deleted);
        left.erase({ row.url, row.localFileName });
        // The complete listing is compared after every single deletion, so a wrong row removed or
        // a right one left is noticed at the address that caused it.
        std::set<std::pair<std::string, std::string>> now;
        for (const ListedEntry &e : listUrlCache())
            now.insert({ e.url, e.localFileName });
        EXPECT_EQ(now, left);
    }
}
