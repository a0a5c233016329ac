// quillet-cache run as a user runs it, on homes written by the generators.

#include "cli_home.h"
#include <chromium_entry_key.h>
#include <files.h>
#include <tree_digest.h>

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

using clitest::CliRun;
using clitest::GeneratedHome;
using clitest::runCli;
using quillet::test_support::treeDigest;

namespace {

// Parses each output line as a JSON document of its own. A line that doesn't parse fails the test
// without ending it and still adds an object, an empty one, so the number of rows stays equal to
// the number of output lines.
QList<QJsonObject> jsonRows(const CliRun &run)
{
    QList<QJsonObject> rows;
    for (const QByteArray &line : run.lines()) {
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        rows << document.object();
    }
    return rows;
}

// Rows are compared as a set of addresses, so order doesn't count and two rows with the same
// address become one. Where duplicates matter, a test has to check the row count or the store as
// well.
QSet<QString> urls(const QList<QJsonObject> &rows)
{
    QSet<QString> set;
    for (const QJsonObject &row : rows)
        set << row.value(QStringLiteral("url")).toString();
    return set;
}

// Runs the listing as JSON with `extra` appended to the arguments. The exit status is checked with
// EXPECT because gtest's ASSERT macros return without a value and can't be used in a function that
// returns one.
QSet<QString> listedUrls(const GeneratedHome &home, const QStringList &extra = {})
{
    const CliRun run = home.run(QStringList { QStringLiteral("--format"), QStringLiteral("json") } + extra);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    return urls(jsonRows(run));
}

TEST(CliFormats, JsonCarriesTheTextsAndTheEntrysOwnValues)
{
    const GeneratedHome home;
    const CliRun run = home.run({ QStringLiteral("--format"), QStringLiteral("json") });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QJsonObject> rows = jsonRows(run);
    // 6 + 4 + 5 Chromium rows and 5 + 3 + 4 Firefox rows.
    ASSERT_EQ(rows.size(), 27);
    QSet<QString> kinds;
    for (const QJsonObject &row : rows) {
        const QString url = row.value("url").toString();
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(row.value("address").toString(), url);
        // The size text has to be plain digits: toLongLong() gives 0 for a grouped number such as
        // "1,024", which would then differ from the numeric "bytes".
        EXPECT_EQ(row.value("bytes").toInteger(), row.value("size").toString().toLongLong());
        const QString kind = row.value("kind").toString();
        kinds << kind;
        // Compared as two booleans, this holds in both directions: a cookie row must have the
        // prefix, and a row with the prefix must be a cookie. With the next check, a cache row may
        // have neither prefix.
        EXPECT_EQ(kind == QLatin1String("cookie"), url.startsWith("Cookie:"));
        EXPECT_EQ(kind == QLatin1String("history"), url.startsWith("Visited: "));
        // The Name text is the file-name part of the local path.
        const QString path = row.value("localPath").toString();
        EXPECT_TRUE(path.startsWith(home.path() + u'/'));
        EXPECT_TRUE(path.endsWith(u'/' + row.value("name").toString()));
        // Where it came from, as discovery found the store: no part read from a description.
        const QString engine = row.value("engine").toString();
        const QString application = row.value("application").toString();
        EXPECT_TRUE((engine == QLatin1String("chromium") && application == QLatin1String("Chromium"))
            || (engine == QLatin1String("firefox") && application == QLatin1String("Firefox")))
            << engine.toStdString() << " " << application.toStdString();
        EXPECT_EQ(row.value("installation").toString(), QLatin1String("native"));
        // isNull() is true only for an explicit JSON null. A missing key gives an undefined value
        // and fails, so the key has to be written even when there is nothing to tell.
        EXPECT_TRUE(row.value("package").isNull());
        EXPECT_FALSE(row.value("profile").toString().isEmpty());
        const QString store = row.value("store").toString();
        // The store has the same word as the kind except for cookies, where the kind is "cookie"
        // and the store "cookies".
        EXPECT_EQ(store, kind == QLatin1String("cookie") ? QStringLiteral("cookies") : kind) << kind.toStdString();
        // Times: "None" where the store has none, else the same instant in UTC (TZ=UTC here).
        for (const char *key : { "expires", "lastModified", "lastAccessed", "lastChecked" }) {
            // A missing key gives an empty text, not "None", and so ends at the validity check
            // below instead of passing as a time the store doesn't have.
            const QString text = row.value(key).toString();
            const QJsonValue utc = row.value(QLatin1String(key) + QLatin1String("Utc"));
            if (text == QLatin1String("None")) {
                EXPECT_TRUE(utc.isNull()) << key;
                continue;
            }
            // The text has no zone and is parsed as local time, so the two are compared by their
            // clock fields, which agree only because the program runs in UTC. The format stops at
            // seconds, dropping the milliseconds: "03/04/2024 01:02:03 PM" and
            // "2024-03-04T13:02:03.456Z" both become "2024-03-04T13:02:03".
            const QDateTime shown = QDateTime::fromString(text, QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
            const QDateTime machine = QDateTime::fromString(utc.toString(), Qt::ISODateWithMs);
            ASSERT_TRUE(shown.isValid() && machine.isValid()) << key << " " << text.toStdString();
            EXPECT_TRUE(utc.toString().endsWith(u'Z')) << key;
            EXPECT_EQ(shown.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")),
                machine.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")))
                << key;
        }
    }
    // The checks in the loop depend on the row's kind, so they would pass for a kind that never
    // came up. This makes sure that all three did.
    EXPECT_EQ(kinds, (QSet<QString> { "cache", "cookie", "history" }));
}

TEST(CliFormats, TextIsAlignedAndEscapesControlCharacters)
{
    const GeneratedHome home;
    // The name holds a line feed, a tab, an escape byte that begins a terminal colour sequence,
    // and a single backslash. Printed raw, the line feed alone would split the row in two.
    home.addFirefoxCookie("forged\nline\tand\x1b[31m\\red");
    const CliRun run = home.run({});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> lines = run.lines();
    // The 27 generated rows and the added cookie make 28, plus the header. An unescaped line feed
    // in the name would give 30 lines. This is an ASSERT because the next checks index into the
    // list.
    ASSERT_EQ(lines.size(), 1 + 28) << "a header, then one line per entry: nothing forged";
    EXPECT_TRUE(lines[0].startsWith("Name "));
    EXPECT_TRUE(lines[0].endsWith("Internet Address"));
    // Every column but the last starts at the same place on every line.
    const qsizetype addressColumn = lines[0].indexOf("Internet Address");
    for (const QByteArray &line : lines)
        EXPECT_EQ(line.indexOf("  ", addressColumn - 2), addressColumn - 2) << line.constData();
    // The listed address already shows the stored backslash as "\\"; text output escapes each again.
    EXPECT_TRUE(run.out.contains("Cookie:forged\\nline\\tand\\x1b[31m\\\\\\\\red@")) << run.out.constData();
    EXPECT_FALSE(run.out.contains('\x1b'));
    EXPECT_FALSE(run.out.contains('\t'));

    // JSON takes the other way: control characters are escaped by the encoding and come back as
    // themselves after parsing. The pattern is lower case and still matches "Cookie:", as case
    // counts only with --case-sensitive.
    const CliRun json = home.run({ "--format", "json", "--find", "cookie:forged*", "--whole-string" });
    const QList<QJsonObject> rows = jsonRows(json);
    ASSERT_EQ(rows.size(), 1);
    // After parsing, the stored backslash appears as two, the doubling that belongs to the address
    // itself. The text output above shows four because it escapes those two again.
    EXPECT_TRUE(
        rows[0].value("url").toString().startsWith(QString::fromUtf8("Cookie:forged\nline\tand\x1b[31m\\\\red@")));
    // The line feed in the name stays encoded inside the JSON string, so one row is still one
    // physical line, which jsonRows() depends on.
    EXPECT_EQ(json.lines().size(), 1);
}

TEST(CliFormats, CsvEscapesControlCharactersAsTextDoes)
{
    const GeneratedHome home;
    // The count before the cookie is added is the baseline, so the test doesn't depend on how many
    // cookies are generated. It must be taken before the home is changed.
    const qsizetype rowsBefore = home.run({ "--format", "csv", "--types", "cookies" }).out.count("\r\n");
    home.addFirefoxCookie("forged\r\nline\tand\x1b[31m\\red");
    const CliRun run = home.run({ "--format", "csv", "--types", "cookies" });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The window's export writes through the same writer: one line per row, nothing forged.
    EXPECT_EQ(run.out.count("\r\n"), rowsBefore + 1);
    // With as many line feeds as CR LF pairs, no bare line feed is left inside a field. A raw
    // "\r\n" from the cookie's name would have raised both counts by two instead of one.
    EXPECT_EQ(run.out.count('\n'), rowsBefore + 1);
    EXPECT_FALSE(run.out.contains('\x1b'));
    EXPECT_FALSE(run.out.contains('\t'));
    // The comma directly before "Cookie:" shows that the address field is written without an
    // opening quote, even though its value held line breaks.
    EXPECT_TRUE(run.out.contains(",Cookie:forged\\r\\nline\\tand\\x1b[31m\\\\\\\\red@")) << run.out.constData();
}

TEST(CliFormats, CsvIsTheExportFormatWithOneLinePerRow)
{
    const GeneratedHome home;
    // The two type names are spelled in different cases on purpose: they are accepted in either.
    const CliRun run = home.run({ "--format", "csv", "--types", "cookies,VISITEDHISTORY" });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> lines = run.out.split('\n');
    // 4 cookies and 5 visits from Chromium, 3 and 4 from Firefox, make 16 lines. The split adds
    // one empty piece after the last line feed, so 17; there is no room for a header line.
    ASSERT_EQ(lines.size(), 4 + 5 + 3 + 4 + 1);
    EXPECT_TRUE(lines.back().isEmpty()) << "CR LF after the last line too";
    // The bound leaves out the last piece, which is empty and has neither a CR nor any fields.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r'));
        // Six commas make seven fields. This plain count works only while no generated value holds
        // a comma itself.
        EXPECT_EQ(lines[i].count(','), 6) << lines[i].constData();
        EXPECT_TRUE(lines[i].contains(",Cookie:") || lines[i].contains(",Visited: ")) << lines[i].constData();
    }
}

TEST(CliFind, MatchesNameOrAddressAsTheFindWindowDoes)
{
    const GeneratedHome home;
    // Most expected numbers are counted from the full listing, so they follow the generators. They
    // are compared with numbers of rows below, which works only while the generated addresses are
    // all different: the set would count two equal ones once.
    const QSet<QString> all = listedUrls(home);
    const auto count = [&](const char *prefix) {
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [&](const QString &u) { return u.startsWith(prefix); }));
    };
    struct Case {
        QStringList arguments;
        int expected;
    } cases[] = {
        { { "--find", "  cookie:  " }, count("Cookie:") }, // spaces trimmed, anywhere
        { { "--find", "COOKIES.SQLITE", "--whole-string" }, 3 }, // the name matches whole
        { { "--find", "cookies.sqlite", "--whole-string", "--case-sensitive" }, 3 }, //
        { { "--find", "COOKIES.SQLITE", "--whole-string", "--case-sensitive" }, 0 }, // case counts
        { { "--find", "visited: *", "--whole-string" }, count("Visited: ") }, // upper-cased both sides
        { { "--find", "Visited: *", "--whole-string", "--case-sensitive" }, count("Visited: ") },
        { { "--find", "cookie:c#@*", "--whole-string" }, count("Cookie:") }, // # is a digit
        { { "--find", "https://*", "--whole-string", "--case-sensitive" }, count("https://") },
        { { "--find", "[h]ttps://[!z]*", "--whole-string" }, count("https://") }, // lists, upper-cased too
        { { "--find", "[!C]ookie:*", "--whole-string", "--case-sensitive" }, 0 }, { { "--find", "no such thing" }, 0 },
        { { "--find", "" }, static_cast<int>(all.size()) }, // "**" finds every row
    };
    // Finding nothing is not an error: the cases that expect 0 rows must end with status 0 too.
    for (const Case &c : cases) {
        const CliRun run = home.run(QStringList { "--format", "json" } + c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.lines().size(), c.expected) << c.arguments.join(' ').toStdString();
    }
}

TEST(CliDelete, DryRunChangesNothingAndDeleteRemovesExactlyTheListedRows)
{
    GeneratedHome home;
    const QSet<QString> before = listedUrls(home);
    const QStringList find { "--find", "site1" };
    // The same --find arguments are used for the listing, the dry run and the deletion, so what
    // was listed is exactly what the other two must name.
    const QSet<QString> chosen = listedUrls(home, find);
    // Without this floor, a pattern that matched nothing would let the comparisons below pass on
    // empty sets.
    ASSERT_GE(chosen.size(), 3);

    // Taken after the listings and right before the dry run, so a difference can only come from
    // the dry run itself.
    const auto digest = treeDigest(home.path().toStdString());
    const CliRun dry = home.run(find + QStringList { "--delete", "--dry-run" });
    EXPECT_EQ(dry.exitCode, 0) << dry.err.constData();
    // One line per row is compared with the size of a set, so the chosen addresses must be
    // distinct.
    EXPECT_EQ(dry.lines().size(), chosen.size());
    for (const QByteArray &line : dry.lines())
        EXPECT_TRUE(line.startsWith("would delete  ")) << line.constData();
    EXPECT_EQ(treeDigest(home.path().toStdString()), digest);

    const CliRun removal = home.run(find + QStringList { "--delete", "--format", "json" });
    EXPECT_EQ(removal.exitCode, 0) << removal.err.constData();
    QSet<QString> deleted;
    for (const QJsonObject &report : jsonRows(removal)) {
        EXPECT_EQ(report.value("result").toString(), QLatin1String("deleted"));
        deleted << report.value("url").toString();
    }
    EXPECT_EQ(deleted, chosen);
    // Comparing with the full complement catches both mistakes: a chosen row that is still there
    // and a row that went without being chosen.
    EXPECT_EQ(listedUrls(home), before - chosen);
}

TEST(CliDelete, ListedRowsAreDeletedInTheirOwnStoreOnly)
{
    GeneratedHome home;
    // Firefox gets a cookie with the address of one of Chromium's.
    home.addFirefoxCookie("c1", "shop.example", "/");
    const QString shared = QStringLiteral("Cookie:c1@shop.example/");
    // The address appears twice in the listing but once in this set, which matters for the sum at
    // the end.
    const QSet<QString> before = listedUrls(home);
    ASSERT_TRUE(before.contains(shared));
    const QSet<QString> firefoxCookies = listedUrls(home, { "--find", "cookies.sqlite", "--whole-string" });
    // The three generated Firefox cookies and the one just added. The name cookies.sqlite picks
    // them out by store, as Chromium's file is named Cookies.
    ASSERT_EQ(firefoxCookies.size(), 4);
    const auto chromiumDigest = treeDigest(home.chromiumUserData().toStdString());

    // Firefox's rows are listed, Chromium's entry of the same address is not: it stays.
    const CliRun run = home.run({ "--find", "cookies.sqlite", "--whole-string", "--delete", "--format", "json" });
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    for (const QJsonObject &report : jsonRows(run)) {
        EXPECT_EQ(report.value("result").toString(), QLatin1String("deleted"));
        EXPECT_TRUE(report.value("file").toString().endsWith(QLatin1String("/cookies.sqlite")));
    }
    // Evaluated from left to right: subtracting Firefox's cookies also takes out the shared
    // address, because the set held it once for both browsers. It is added back since Chromium's
    // cookie must still be listed under it.
    EXPECT_EQ(listedUrls(home), before - firefoxCookies + QSet<QString> { shared });
    EXPECT_TRUE(listedUrls(home, { "--find", "cookies.sqlite", "--whole-string" }).isEmpty());
    // The address set can't tell whose cookie survived, so Chromium's files are compared as well:
    // not one of them may have changed.
    EXPECT_EQ(treeDigest(home.chromiumUserData().toStdString()), chromiumDigest);
}

TEST(CliDelete, ARunningBrowsersProfileIsRefused)
{
    GeneratedHome home;
    // The browser holds its user-data folder: SingletonLock names this host and a live process.
    const QString lock = QStringLiteral("%1-%2").arg(QHostInfo::localHostName()).arg(getpid());
    // The lock is a symbolic link whose target is the text "host-pid", not a real file. It has to
    // exist before the digest is taken, or the digest would differ because of the test's own
    // change.
    ASSERT_EQ(
        symlink(lock.toLocal8Bit().constData(), (home.chromiumUserData() + "/SingletonLock").toLocal8Bit().constData()),
        0);
    const QSet<QString> before = listedUrls(home);
    const auto digest = treeDigest(home.path().toStdString());

    // Matched whole and without regard to case, "Cookies" finds Chromium's four cookies but not
    // Firefox's, whose name goes on with ".sqlite".
    const CliRun run = home.run({ "--find", "Cookies", "--whole-string", "--delete" });
    // A refused entry makes the run fail with status 1, unlike a kept one, which leaves the status
    // at 0.
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.lines().size(), 4) << run.out.constData();
    for (const QByteArray &line : run.lines()) {
        EXPECT_TRUE(line.startsWith("refused  ")) << line.constData();
        EXPECT_TRUE(line.contains("its browser is running: chromium Default cookies")) << line.constData();
    }
    EXPECT_TRUE(run.err.contains("0 deleted, 4 refused")) << run.err.constData();
    EXPECT_EQ(listedUrls(home), before);
    EXPECT_EQ(treeDigest(home.path().toStdString()), digest);
}

// The user's own kept-sites list in a generated home.
void writeKeptSites(const GeneratedHome &home, const QByteArray &text)
{
    // A failed ASSERT returns from this helper only: the test is marked as failed, but its caller
    // goes on. The file is closed when `file` goes out of scope, so the whole list is on disk
    // before the next run of the program.
    ASSERT_TRUE(QDir().mkpath(home.path() + "/.config/quillet"));
    QFile file(home.path() + "/.config/quillet/kept-sites");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// The rows of two generated sites, one of each browser, found by their host names.
QSet<QString> rowsOfSites(const GeneratedHome &home, const QStringList &hosts)
{
    QSet<QString> rows;
    // The rows are collected with --no-kept-sites so that the expected set doesn't depend on the
    // list the test is about. The union drops a row that two hosts both find.
    for (const QString &host : hosts)
        rows += listedUrls(home, { "--find", host, "--no-kept-sites" });
    return rows;
}

// What a list of `hosts` keeps: the rows of those sites, and the content
// Chromium caches for one of them whatever the address's own host (it keeps
// its cache per site that embedded the content).
QSet<QString> keptRowsOf(const GeneratedHome &home, const QStringList &hosts)
{
    QSet<QString> rows = rowsOfSites(home, hosts);
    // The listing by host name can't find content from another host that was cached under a kept
    // site, so all rows are gone through once more, this time by the site in the cache key.
    const CliRun all = home.run({ "--format", "json", "--no-kept-sites" });
    for (const QJsonObject &row : jsonRows(all)) {
        const QString path = row.value("localPath").toString();
        // Only Chromium's entries have a top-frame site to ask for. Firefox's rows are covered by
        // their host names alone.
        if (!path.contains(QLatin1String("/chromium/")))
            continue;
        const QString site = quillet::test_support::chromiumTopFrameSite(path);
        for (const QString &host : hosts) {
            if (site == QLatin1String("https://") + host)
                rows << row.value("url").toString();
        }
    }
    return rows;
}

TEST(CliKeptSites, DeleteSparesTheKeptSitesAndReportsThem)
{
    GeneratedHome home;
    // shop.example is a Chromium site, site1.example a Firefox one; co.uk names no site.
    writeKeptSites(home, "# stay logged in\nshop.example\nco.uk\nSITE1.example:443\n");
    const QSet<QString> before = listedUrls(home);
    const QSet<QString> keptRows = keptRowsOf(home, { "shop.example", "site1.example" });
    // Makes sure that there is something to keep from both parts of the list; with an empty set,
    // the comparisons below would show nothing.
    ASSERT_GE(keptRows.size(), 6);

    // JSON rows say beforehand what a deletion would keep.
    const CliRun listing = home.run({ "--format", "json" });
    ASSERT_EQ(listing.exitCode, 0) << listing.err.constData();
    for (const QJsonObject &row : jsonRows(listing))
        EXPECT_EQ(row.value("kept").toBool(), keptRows.contains(row.value("url").toString()))
            << row.value("url").toString().toStdString();

    // Without --find the deletion covers all rows, so the list is the only thing that holds any
    // back. Keeping rows is not a failure: the status must be 0.
    const CliRun removal = home.run({ "--delete", "--format", "json" });
    EXPECT_EQ(removal.exitCode, 0) << removal.err.constData();
    QSet<QString> reportedKept;
    for (const QJsonObject &report : jsonRows(removal)) {
        const QString url = report.value("url").toString();
        // The same flag that the listing gave now decides which result the report must have:
        // "kept" exactly when it is set, "deleted" otherwise.
        const bool kept = report.value("kept").toBool();
        EXPECT_EQ(report.value("result").toString(), kept ? QLatin1String("kept") : QLatin1String("deleted"))
            << url.toStdString();
        if (kept)
            reportedKept << url;
    }
    EXPECT_EQ(reportedKept, keptRows);
    // The bad line is told once, with its number, and the rest of the list applied.
    EXPECT_EQ(removal.err.count("line 3: \"co.uk\" is a public suffix"), 1) << removal.err.constData();
    // The totals must add up to what was listed before: with 27 rows of which 7 were kept, the
    // line would read "20 deleted, ..., 7 kept". Refused, failed and skipped must all be 0.
    EXPECT_TRUE(
        removal.err.contains(QStringLiteral("%1 deleted, 0 refused (browser running), 0 failed, 0 skipped, %2 kept")
                                 .arg(before.size() - keptRows.size())
                                 .arg(keptRows.size())
                                 .toUtf8()))
        << removal.err.constData();
    EXPECT_EQ(listedUrls(home), keptRows);

    // In text, a kept address says why it stays.
    const CliRun again = home.run({ "--delete", "--find", "shop.example" });
    EXPECT_EQ(again.exitCode, 0);
    // The result is padded to the width of the longest one: "kept" and ten spaces take 14
    // characters, the same as "would delete" and two.
    for (const QByteArray &line : again.lines()) {
        EXPECT_TRUE(line.startsWith("kept          ")) << line.constData();
        EXPECT_TRUE(line.endsWith("  (its site is on the kept-sites list)")) << line.constData();
    }
}

// One cookie kept several times in one store, as the browsers write it:
// Firefox without origin attributes, in the built-in Work container and in a
// container of the user's own, and partitioned under two top-level sites;
// Chromium unpartitioned and partitioned (CHIPS) under two sites.
const QList<QByteArray> kFirefoxCopies = { "", "^userContextId=2", "^userContextId=7",
    "^partitionKey=%28https%2Cexample.com%29", "^userContextId=2&partitionKey=%28https%2Cexample.org%29" };
// An empty entry is the unpartitioned cookie; the others are the top-level sites it is partitioned
// under. With the five for Firefox this makes the eight copies that the tests below count on.
const QList<QByteArray> kChromiumCopies = { "", "https://example.com", "https://example.org" };
// There is no wildcard in the pattern and it must match whole, so it finds the copies of this one
// cookie and none of the generated ones.
const QStringList kFindCopies = { "--find", "Cookie:jsck@127.0.0.1/", "--whole-string" };

// A row's engine, partition and container, as its JSON object tells them.
QString placeOf(const QJsonObject &row)
{
    // A JSON null is shown as "-". A missing key isn't null and gives an empty text, so
    // "firefox||" fails against the expected "firefox|-|-".
    const auto text = [&](const char *key) {
        const QJsonValue value = row.value(QLatin1String(key));
        return value.isNull() ? QStringLiteral("-") : value.toString();
    };
    return text("engine") + u'|' + text("partition") + u'|' + text("container");
}

TEST(CliCopies, JsonTellsTheCopiesOfACookieApart)
{
    GeneratedHome home;
    home.addCookieCopies("jsck", kFirefoxCopies, kChromiumCopies);
    const CliRun run = home.run(kFindCopies + QStringList { "--format", "json" });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QSet<QString> places;
    for (const QJsonObject &row : jsonRows(run)) {
        places << placeOf(row);
        EXPECT_FALSE(row.value("privateBrowsing").toBool());
        EXPECT_EQ(row.value("attributes").toArray(), QJsonArray());
        EXPECT_FALSE(row.value("kept").toBool());
    }
    EXPECT_EQ(places,
        (QSet<QString> { "firefox|-|-", "firefox|-|Work", "firefox|-|7", "firefox|https://example.com|-",
            "firefox|https://example.org|Work", "chromium|-|-", "chromium|https://example.com|-",
            "chromium|https://example.org|-" }));

    // CSV lines keep their shape: the seven texts, the same for every copy but the Name.
    const CliRun csv = home.run(kFindCopies + QStringList { "--format", "csv" });
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    // CSV has no column for the partition or the container, yet the copies must not be merged:
    // eight lines for eight entries.
    ASSERT_EQ(csv.lines().size(), 8);
    for (const QByteArray &line : csv.lines())
        EXPECT_EQ(line.count(','), 6) << line.constData();
}

TEST(CliCopies, DeletingTheCopiesKeepsThosePartitionedUnderAKeptSite)
{
    GeneratedHome home;
    home.addCookieCopies("jsck", kFirefoxCopies, kChromiumCopies);
    writeKeptSites(home, "example.com\n");
    // The cookie's own host is not on the list, so the copies under example.com are kept for their
    // partition alone. Those under example.org, in a container or unpartitioned must go.
    const QSet<QString> keptPlaces = { "firefox|https://example.com|-", "chromium|https://example.com|-" };

    // The listing's "kept" says beforehand what the deletion keeps.
    const CliRun listing = home.run(kFindCopies + QStringList { "--format", "json" });
    ASSERT_EQ(listing.exitCode, 0) << listing.err.constData();
    for (const QJsonObject &row : jsonRows(listing))
        EXPECT_EQ(row.value("kept").toBool(), keptPlaces.contains(placeOf(row))) << placeOf(row).toStdString();

    // Every copy is its own entry: none is skipped, each is deleted or kept alone.
    const CliRun removal = home.run(kFindCopies + QStringList { "--delete", "--format", "json" });
    EXPECT_EQ(removal.exitCode, 0) << removal.err.constData();
    const QList<QJsonObject> reports = jsonRows(removal);
    ASSERT_EQ(reports.size(), 8);
    QSet<QString> kept;
    // The place is put together from the report in the form placeOf() gives, so it can be looked
    // up in keptPlaces. The browser is told by the file: the comparison respects case, so
    // "/Cookies" is Chromium's and "/cookies.sqlite" is not.
    for (const QJsonObject &report : reports) {
        const QString place
            = (report.value("file").toString().endsWith(QLatin1String("/Cookies")) ? QStringLiteral("chromium")
                                                                                   : QStringLiteral("firefox"))
            + u'|' + (report.value("partition").isNull() ? QStringLiteral("-") : report.value("partition").toString())
            + u'|' + (report.value("container").isNull() ? QStringLiteral("-") : report.value("container").toString());
        const bool isKept = keptPlaces.contains(place);
        EXPECT_EQ(report.value("result").toString(), isKept ? QLatin1String("kept") : QLatin1String("deleted"))
            << place.toStdString();
        if (isKept)
            kept << place;
    }
    EXPECT_EQ(kept, keptPlaces);
    // The reports are only what the program says; this reads the stores again. The address is the
    // same for all copies, so what is left has to be compared by place, not by address.
    const CliRun after = home.run(kFindCopies + QStringList { "--format", "json", "--no-kept-sites" });
    QSet<QString> left;
    for (const QJsonObject &row : jsonRows(after))
        left << placeOf(row);
    EXPECT_EQ(left, keptPlaces);
}

TEST(CliKeptSites, AnotherListOrNoneIsUsedWhenAsked)
{
    GeneratedHome home;
    writeKeptSites(home, "shop.example\n");
    const QString other = home.temp() + "/other-list";
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("site1.example\n");
    }
    // Dry runs leave the home as it is, so the same one serves for all three questions below.
    const auto keptInDryRun = [&](const QStringList &extra) {
        const CliRun run = home.run(QStringList { "--delete", "--dry-run", "--format", "json" } + extra);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        QSet<QString> kept;
        for (const QJsonObject &report : jsonRows(run)) {
            if (report.value("kept").toBool())
                kept << report.value("url").toString();
            else
                EXPECT_EQ(report.value("result").toString(), QLatin1String("would delete"));
        }
        return kept;
    };
    // The three answers show that --kept-sites replaces the user's list and doesn't add to it:
    // with the other file, the rows of shop.example are no longer kept, though the user's own list
    // still names it.
    EXPECT_EQ(keptInDryRun({}), keptRowsOf(home, { "shop.example" }));
    EXPECT_EQ(keptInDryRun({ "--kept-sites", other }), keptRowsOf(home, { "site1.example" }));
    EXPECT_EQ(keptInDryRun({ "--no-kept-sites" }), QSet<QString>());
}

TEST(CliKeptSites, AListThatCannotBeReadDeletesNothing)
{
    GeneratedHome home;
    // A folder where the user's list should be: there, but not readable as a list.
    ASSERT_TRUE(QDir().mkpath(home.path() + "/.config/quillet/kept-sites"));
    {
        QFile binary(home.temp() + "/binary-list");
        ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
        // These bytes never occur in UTF-8. The first line is fine by itself, but the file as a
        // whole must be refused, unlike a list with a bad site name, where just that line is
        // passed over.
        binary.write("example.org\n\xff\xfe\xfd\n");
    }
    const auto digest = treeDigest(home.path().toStdString());
    // The first two cases and the last meet the folder in place of the user's list, the others a
    // file named on the command line. The last one doesn't delete at all: a JSON listing needs the
    // list too, for its "kept" values.
    const struct {
        QStringList arguments;
        const char *message;
    } cases[] = {
        { { "--delete" }, "kept-sites list " },
        { { "--delete", "--dry-run" }, "it is a folder; nothing was deleted" },
        { { "--delete", "--kept-sites", home.temp() + "/binary-list" }, "it is not UTF-8 text; nothing was deleted" },
        { { "--delete", "--kept-sites", home.temp() + "/missing" }, "No such file or directory; nothing was deleted" },
        { { "--format", "json" }, "cannot be read: it is a folder" },
    };
    for (const auto &c : cases) {
        const CliRun run = home.run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
    EXPECT_EQ(treeDigest(home.path().toStdString()), digest);
    // Without the list, deleting goes on as ever.
    const CliRun removal = home.run({ "--delete", "--no-kept-sites", "--find", "site1" });
    EXPECT_EQ(removal.exitCode, 0) << removal.err.constData();
    // The opposite check to the one above: the digest does change once something is deleted, so
    // its staying the same was a real result.
    EXPECT_NE(treeDigest(home.path().toStdString()), digest);
}

// Another home read strictly read-only: every file the same, nothing added.
void expectReadOnlyListing(const GeneratedHome &home, const QString &dir, const QSet<QString> &expected)
{
    // The digest spans all four runs below, one for each format and one more for the addresses.
    // The programs get a temporary folder outside the listed one, as they must not write into it.
    const auto digest = treeDigest(dir.toStdString());
    for (const char *format : { "text", "csv", "json" }) {
        const CliRun run = runCli({ "--home", dir, "--format", format }, QString(), home.temp());
        EXPECT_EQ(run.exitCode, 0) << format << run.err.constData();
    }
    const CliRun json = runCli({ "--home", dir, "--format", "json" }, QString(), home.temp());
    EXPECT_EQ(urls(jsonRows(json)), expected);
    EXPECT_EQ(treeDigest(dir.toStdString()), digest);
}

TEST(CliHome, ReadsAReadOnlyHomeAndWritesNothingThere)
{
    GeneratedHome home;
    // Listed while the home is still writable, as the measure for what the read-only listing must
    // show.
    const QSet<QString> expected = listedUrls(home);
    ASSERT_EQ(QProcess::execute("chmod", { "-R", "a-w", home.path() }), 0);
    // Root ignores mode bits: the digests are the real guard.
    expectReadOnlyListing(home, home.path(), expected);

    // The refusal comes from the combination of options, with status 2 for wrong usage, and not
    // from a write that failed on the read-only files.
    const CliRun removal = runCli({ "--home", home.path(), "--delete" }, QString(), home.temp());
    EXPECT_EQ(removal.exitCode, 2);
    EXPECT_TRUE(removal.err.contains("--delete is refused with --home")) << removal.err.constData();

    // A temporary folder inside the home would be written: refused.
    const CliRun inside = runCli({ "--home", home.path() }, QString(), home.path() + "/.cache");
    EXPECT_EQ(inside.exitCode, 2);
    EXPECT_TRUE(inside.err.contains("lies inside it")) << inside.err.constData();
    // Gives write permission back so that the generated home can be removed; without it, a user
    // other than root can't delete entries from its folders. The checks since the chmod are
    // EXPECTs, so the test gets to this line even when one of them fails.
    QProcess::execute("chmod", { "-R", "u+w", home.path() });
}

// An administrator reading a user's home: every store of it is listed, judged
// by its owner, nothing of it changes, and a link in it into the caller's
// own home leads nowhere.
TEST(CliHome, AnotherUsersHomeIsListedWholeAndNeverReachesTheCallersHome)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a home to another user needs root";
    GeneratedHome theirs;
    // Recorded before the links are added and the owner is changed, so it is what the home holds
    // by itself.
    const CliRun own = theirs.run({ "--format", "json" });
    const QList<QJsonObject> expected = jsonRows(own);
    ASSERT_FALSE(expected.isEmpty());

    // The caller's own home with a browser of its own; one of its profiles
    // given to the other user as well, so only the caller's home keeps it out.
    GeneratedHome mine;
    // cp -a keeps the copy like its source, and only then is it given away. It belongs to the same
    // user as the home that is read, so a check of the owner alone would let it through.
    ASSERT_EQ(QProcess::execute("cp", { "-a", mine.chromiumUserData(), mine.path() + "/.config/given" }), 0);
    quillet::test_support::giveToNobody((mine.path() + "/.config/given").toStdString());
    // The first link leads to a profile that the caller owns, the second one to the copy given to
    // the other user. Both sit where a browser's folder is expected and lead into the caller's
    // home, so neither may add a row.
    ASSERT_EQ(symlink(mine.chromiumUserData().toLocal8Bit().constData(),
                  (theirs.path() + "/.config/vivaldi").toLocal8Bit().constData()),
        0);
    ASSERT_EQ(symlink((mine.path() + "/.config/given").toLocal8Bit().constData(),
                  (theirs.path() + "/.config/google-chrome").toLocal8Bit().constData()),
        0);
    quillet::test_support::giveToNobody(theirs.path().toStdString());
    // Both digests are taken after the last change the test makes, the links and the new owner
    // included.
    const auto theirDigest = treeDigest(theirs.path().toStdString());
    const auto myDigest = treeDigest(mine.path().toStdString());

    const CliRun run = runCli({ "--home", theirs.path(), "--format", "json" }, mine.path(), theirs.temp());
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QJsonObject> rows = jsonRows(run);
    // The count is checked beside the addresses: a profile reached through a link could hold the
    // same addresses, which a set would hide but which would add rows.
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_EQ(urls(rows), urls(expected));
    for (const QJsonObject &row : rows)
        EXPECT_TRUE(row.value("localPath").toString().startsWith(theirs.path() + u'/'))
            << row.value("localPath").toString().toStdString();
    EXPECT_EQ(treeDigest(theirs.path().toStdString()), theirDigest);
    EXPECT_EQ(treeDigest(mine.path().toStdString()), myDigest);
}

TEST(CliHome, ReadsAHomeOnAReadOnlyBindMount)
{
    GeneratedHome home;
    const QSet<QString> expected = listedUrls(home);
    QTemporaryDir mountPoint;
    const QByteArray target = mountPoint.path().toLocal8Bit();
    if (mount(home.path().toLocal8Bit().constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here";
    // The kernel ignores the read-only flag when a bind mount is made, so it takes a second call
    // that remounts it. If that fails, the mount exists but is writable, and the test must not go
    // on with it.
    const bool readOnly = mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (readOnly) {
        QFile probe(mountPoint.path() + "/probe");
        EXPECT_FALSE(probe.open(QIODevice::WriteOnly)) << "the mount is read-only";
        QSet<QString> shown;
        for (const QString &url : expected)
            shown << url;
        // Entries name their files under the mount point, their addresses are the same.
        expectReadOnlyListing(home, mountPoint.path(), shown);
    }
    // The mount has to go before mountPoint is destroyed: QTemporaryDir removes its folder with
    // all its contents, which would reach the home's files through the mount. For the same reason,
    // the skip comes after this line and nothing above it may return early.
    umount2(target.constData(), MNT_DETACH);
    if (!readOnly)
        GTEST_SKIP() << "the bind mount could not be made read-only";
}

TEST(CliUsage, BadInputGetsAMessageAndStatusTwo)
{
    const GeneratedHome home;
    // An empty regular file does for two cases: as a home it is not a folder, and as a library it
    // can't be loaded.
    QFile file(home.temp() + "/a-file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QStringList arguments;
        const char *message;
    } cases[] = {
        { { "--frobnicate" }, "unknown option \"--frobnicate\"" },
        { { "--types", "Cookies,Biscuits" }, "unknown type name \"Biscuits\"" },
        { { "--types" }, "--types needs a list" },
        { { "--format", "xml" }, "--format takes text, csv or json" },
        { { "--find", "[abc" }, "invalid pattern \"[abc\"" },
        { { "--find", "[z-a]" }, "invalid pattern \"[z-a]\"" },
        { { "--find" }, "--find needs a pattern" },
        { { "--whole-string" }, "go with --find" },
        { { "--dry-run" }, "--dry-run goes with --delete" },
        { { "--delete=yes" }, "--delete takes no value" },
        { { "--home", home.path() + "/missing" }, "no such folder" },
        { { "--home", file.fileName() }, "not a folder" },
        { { "--delete", "--format", "csv" }, "--delete reports in text or json" },
        { { "register" }, "register takes one argument" },
        { { "register", home.temp() + "/missing.so" }, "no such file" },
        { { "register", file.fileName() }, "could not be used" },
        { { "register", QStringLiteral(PLATFORM_LIBRARY_PATH) }, "it has no DllRegisterServer" },
        { { "--types", "," }, "--types needs at least one type name" },
        { { "--delete", "--kept-sites" }, "--kept-sites needs a file" },
        { { "--kept-sites", "list", "--no-kept-sites" }, "exclude each other" },
    };
    // Status 2 is for a command line that can't be carried out, where status 1 in the tests above
    // is for a run that began and was refused or failed. In each case the message goes to the
    // error output and the standard output stays empty.
    for (const Case &c : cases) {
        const CliRun run = home.run(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
}

TEST(CliUsage, AnUnreadableHomeIsRefused)
{
    const GeneratedHome home;
    // Root may enter any folder whatever its mode, so as root the program has to be run as another
    // user, which takes setpriv.
    if (geteuid() == 0 && QProcess::execute("sh", { "-c", "command -v setpriv >/dev/null" }) != 0)
        GTEST_SKIP() << "as root every folder reads; setpriv is needed to run as another user";
    QTemporaryDir closed;
    ASSERT_EQ(QProcess::execute("chmod", { "0700", closed.path() }), 0);
    QStringList arguments { "--home", closed.path() };
    QString program = QStringLiteral(QUILLET_CACHE_PATH);
    // The order matters: the arguments take in the path of the program while `program` still holds
    // it, and only then is it replaced by setpriv, which starts the program as user and group
    // 65534.
    if (geteuid() == 0) {
        // CliRun as nobody, who may not enter the folder.
        arguments = QStringList { "--reuid=65534", "--regid=65534", "--clear-groups", program } + arguments;
        program = QStringLiteral("setpriv");
    }
    const CliRun run = runCli(arguments, QString(), QDir::tempPath(), program);
    // This message is from the dynamic loader, which ran before any code of the program: the other
    // user couldn't read its libraries, so the run says nothing about the home.
    if (run.err.contains("error while loading shared libraries"))
        GTEST_SKIP() << "the build folder is closed to other users";
    EXPECT_EQ(run.exitCode, 2) << run.err.constData();
    EXPECT_TRUE(run.err.contains("the folder cannot be read")) << run.err.constData();
}

TEST(CliUsage, HelpAndVersion)
{
    const GeneratedHome home;
    const CliRun help = home.run({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--find PATTERN"));
    EXPECT_TRUE(help.out.contains("Exit status"));
    const CliRun version = home.run({ "--version" });
    EXPECT_EQ(version.exitCode, 0);
    // The literals and the version macro are joined into one string, and the whole output must
    // equal it: one line with nothing before or after.
    EXPECT_EQ(version.out, "quillet-cache " QUILLET_VERSION "\n");
}

TEST(CliRegistration, AProgramBuiltElsewhereFindsTheControlOnceRegistered)
{
    const GeneratedHome home;
    // A copy of the program away from the build folder has no registration beside it.
    QTemporaryDir elsewhere;
    const QString program = elsewhere.path() + "/quillet-cache";
    // QFile::copy() copies the permissions as well, so the copy can be run as it is.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_CACHE_PATH), program));
    // All these runs share the home and the temporary folder, so what "register" writes in one is
    // there for the next.
    const auto run = [&](const QStringList &arguments) { return runCli(arguments, home.path(), home.temp(), program); };

    const CliRun unregistered = run({});
    EXPECT_EQ(unregistered.exitCode, 1);
    EXPECT_TRUE(unregistered.err.contains("is not registered")) << unregistered.err.constData();

    const CliRun registration = run({ "register", QStringLiteral(NIMBREL_LIBRARY_PATH) });
    EXPECT_EQ(registration.exitCode, 0) << registration.err.constData();
    // The registration is written below the temporary folder of the test and not into the data
    // folder of the user who runs it.
    EXPECT_TRUE(QFile::exists(home.temp() + "/data/quillet/components/prjNimbrel.Nimbrel.component"));
    const CliRun listed = run({ "--format", "json" });
    EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_EQ(listed.lines().size(), 27);

    const CliRun removal = run({ "unregister", QStringLiteral(NIMBREL_LIBRARY_PATH) });
    EXPECT_EQ(removal.exitCode, 0) << removal.err.constData();
    // Unregistering must bring back the first state. It is also needed for the next part: with the
    // user's registration still there, finding the control wouldn't show that XDG_DATA_DIRS was
    // searched.
    EXPECT_EQ(run({}).exitCode, 1);

    // The same registration installed system-wide is found through XDG_DATA_DIRS.
    const QString system = elsewhere.path() + "/share";
    ASSERT_TRUE(QDir().mkpath(system + "/quillet/components"));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(NIMBREL_REGISTRATION_PATH), system + "/quillet/components/prjNimbrel.Nimbrel.component"));
    QProcessEnvironment dataDirs;
    // The first folder in the list doesn't exist, so the search must pass over it and go on to the
    // second.
    dataDirs.insert("XDG_DATA_DIRS", "/nonexistent:" + system);
    const CliRun systemWide = runCli({ "--format", "json" }, home.path(), home.temp(), program, dataDirs);
    // The build's registration names the library relative to itself; copied, it points nowhere.
    EXPECT_EQ(systemWide.exitCode, 1);
    // Status 1 alone could also mean that nothing was found. Without the "is not registered"
    // message, the failure must have come after the registration was found, when its library was
    // looked for.
    EXPECT_FALSE(systemWide.err.contains("is not registered")) << systemWide.err.constData();
}

} // namespace
