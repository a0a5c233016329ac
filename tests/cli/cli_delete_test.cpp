// quillet-cache --delete on homes of thousands of rows in the stores of two
// engines: the rows go to the control as one deletion and each is reported
// as it always was, a stop signal ends the deletion between two
// transactions with every row reported, and a progress line shows on a
// terminal only.

#include "cli_home.h"
#include "started_cli.h"
#include <sqlite_query.h>

#include <firefox_writer/profile_generator.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

using clitest::CliRun;
using clitest::GeneratedHome;
using clitest::ProfileCounts;
using clitest::StartedCli;

namespace {

QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error {};
        lines << QJsonDocument::fromJson(line, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    }
    return lines;
}

// A row by its address and the file of its store, as listings and reports name them.
QString rowOf(const QJsonObject &line)
{
    const QJsonValue file = line.contains(QLatin1String("localPath")) ? line.value("localPath") : line.value("file");
    return line.value("url").toString() + u'\n' + file.toString();
}

QStringList rowsOf(const QList<QJsonObject> &lines)
{
    QStringList rows;
    for (const QJsonObject &line : lines)
        rows << rowOf(line);
    return rows;
}

// Every row the home lists, in listing order.
QStringList listedRows(const GeneratedHome &home)
{
    const CliRun run = home.run({ "--format", "json", "--no-kept-sites" });
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    return rowsOf(jsonLines(run.out));
}

QStringList sortedWithout(QStringList rows, const QStringList &gone)
{
    for (const QString &row : gone)
        EXPECT_TRUE(rows.removeOne(row)) << row.toStdString();
    rows.sort();
    return rows;
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// Where two lists of rows first differ; empty when they are the same.
std::string firstDifference(const QStringList &actual, const QStringList &expected)
{
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i])
            return QStringLiteral("row %1: %2 where %3 was expected").arg(i).arg(actual[i], expected[i]).toStdString();
    }
    if (actual.size() != expected.size())
        return QStringLiteral("%1 rows where %2 were expected").arg(actual.size()).arg(expected.size()).toStdString();
    return {};
}

bool holdsRowsOfBothEngines(const QStringList &rows)
{
    return rows.filter(QStringLiteral("/chromium/")).size() > 0 && rows.filter(QStringLiteral("/mozilla/")).size() > 0;
}

void writeKeptSites(const GeneratedHome &home, const QByteArray &text)
{
    ASSERT_TRUE(QDir().mkpath(home.path() + "/.config/quillet"));
    QFile file(home.path() + "/.config/quillet/kept-sites");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// Every database of the home is whole after a deletion, however it ended.
void expectDatabasesWhole(const GeneratedHome &home)
{
    const std::string firefox = quillet::firefoxwriter::generatedProfileIn(home.path().toStdString()).profileDir;
    const std::string chromium = home.chromiumUserData().toStdString() + "/Default";
    for (const std::string &path :
        { chromium + "/Cookies", chromium + "/History", firefox + "/cookies.sqlite", firefox + "/places.sqlite" })
        EXPECT_EQ(quillet::test_support::queryText(path, "PRAGMA integrity_check"), "ok") << path;
}

} // namespace

TEST(CliDeleteMany, DeletesExactlyTheListedRowsOfBothEnginesAndReportsEachInListingOrder)
{
    const ProfileCounts counts { 200, 500, 500 };
    const struct {
        const char *name;
        QStringList selection;
        QByteArray keptSites;
    } cases[] = {
        { "every row", {}, {} },
        { "the rows found", { "--types", "Cookies,VisitedHistory", "--find", "7" }, {} },
        { "kept sites among them", { "--types", "Cookies,VisitedHistory" }, "shop.example\nsite7.example\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GeneratedHome home(counts, counts);
        if (!c.keptSites.isEmpty())
            writeKeptSites(home, c.keptSites);
        const QStringList before = listedRows(home);
        // The listing of the same rows says beforehand which are kept.
        const CliRun listing = home.run(QStringList { "--format", "json" } + c.selection);
        ASSERT_EQ(listing.exitCode, 0) << listing.err.constData();
        const QList<QJsonObject> chosen = jsonLines(listing.out);
        ASSERT_GE(chosen.size(), 400);
        ASSERT_TRUE(holdsRowsOfBothEngines(rowsOf(chosen)));

        const CliRun removal = home.run(QStringList { "--delete", "--format", "json" } + c.selection);
        EXPECT_EQ(removal.exitCode, 0) << removal.err.constData();
        const QList<QJsonObject> reports = jsonLines(removal.out);
        ASSERT_EQ(firstDifference(rowsOf(reports), rowsOf(chosen)), "") << "one report a row, in listing order";
        QStringList deleted;
        QStringList kept;
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const bool isKept = chosen[i].value("kept").toBool();
            EXPECT_EQ(reports[i].value("result").toString().toStdString(), isKept ? "kept" : "deleted")
                << rowOf(reports[i]).toStdString();
            EXPECT_EQ(reports[i].value("kept").toBool(), isKept);
            (isKept ? kept : deleted) << rowOf(reports[i]);
        }
        EXPECT_EQ(holdsRowsOfBothEngines(kept), !c.keptSites.isEmpty());
        EXPECT_TRUE(removal.err.contains(QStringLiteral("%1 deleted, 0 refused (browser running), 0 failed, 0 skipped")
                                             .arg(deleted.size())
                                             .toUtf8()))
            << removal.err.constData();
        // Standard error is a pipe here: no progress line, however long the run.
        EXPECT_FALSE(removal.err.contains("Deleting")) << removal.err.constData();
        EXPECT_FALSE(removal.err.contains('\r') || removal.err.contains('\x1b')) << removal.err.constData();

        EXPECT_EQ(firstDifference(sorted(listedRows(home)), sortedWithout(before, deleted)), "");
        expectDatabasesWhole(home);
    }
}

// One deletion over several stores, one of them held by its running
// browser: each row's reason names its own store.
TEST(CliDeleteMany, EachRowsReasonNamesItsOwnStore)
{
    const GeneratedHome home;
    // The browser holds its user-data folder: SingletonLock names this host and a live process.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    ASSERT_EQ(symlink(QStringLiteral("%1-%2").arg(QString::fromLocal8Bit(host)).arg(getpid()).toLocal8Bit().constData(),
                  (home.chromiumUserData() + "/SingletonLock").toLocal8Bit().constData()),
        0);
    const QStringList before = listedRows(home);

    const CliRun run = home.run({ "--delete", "--no-kept-sites", "--format", "json" });
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    const QList<QJsonObject> reports = jsonLines(run.out);
    ASSERT_EQ(firstDifference(rowsOf(reports), before), "");
    QStringList deleted;
    QSet<QString> reasons;
    for (const QJsonObject &report : reports) {
        const QString file = report.value("file").toString();
        SCOPED_TRACE(rowOf(report).toStdString());
        if (!file.contains(QLatin1String("/chromium/"))) {
            EXPECT_EQ(report.value("result").toString().toStdString(), "deleted");
            EXPECT_TRUE(report.value("reason").isNull());
            deleted << rowOf(report);
            continue;
        }
        const char *store = file.endsWith(QLatin1String("/Cookies")) ? "cookies"
            : file.endsWith(QLatin1String("/History"))               ? "history"
                                                                     : "cache";
        EXPECT_EQ(report.value("result").toString().toStdString(), "refused");
        EXPECT_EQ(report.value("reason").toString().toStdString(),
            "its browser is running: chromium Default " + std::string(store));
        reasons << report.value("reason").toString();
    }
    EXPECT_EQ(reasons.size(), 3) << "cache, cookies and history each refused";
    EXPECT_TRUE(run.err.contains(QStringLiteral("%1 deleted, %2 refused (browser running)")
                                     .arg(deleted.size())
                                     .arg(before.size() - deleted.size())
                                     .toUtf8()))
        << run.err.constData();
    EXPECT_EQ(firstDifference(sorted(listedRows(home)), sortedWithout(before, deleted)), "");
}

// A user at a terminal stops a long deletion: the progress line has shown
// how far it is; the signal ends the deletion before its next transaction,
// every row is reported (what was deleted, and the rest as not deleted), the
// stores hold exactly the rest, and the program ends by the signal.
TEST(CliDeleteMany, AStopSignalEndsTheDeletionWithEveryRowReported)
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        const std::string name = sigabbrev_np(signal);
        SCOPED_TRACE(name);
        // Thousands of cache entries keep the deletion going after its first
        // progress line, and Firefox's history comes last in several
        // transactions, so the stop falls before one of them.
        GeneratedHome home({ 4000, 1000, 1000 }, { 4000, 1000, 9000 });
        const QStringList before = listedRows(home);

        StartedCli cli({ "--delete", "--no-kept-sites", "--format", "json" }, home.path(), home.temp(),
            StartedCli::ErrorTo::Terminal);
        ASSERT_GT(cli.pid(), 0);
        // Progress is shown before the first transaction too: the signal
        // waits until rows are deleted.
        ASSERT_TRUE(cli.waitForShown(QRegularExpression(QStringLiteral("Deleting\\.\\.\\. [1-9]"))))
            << "the deletion ended before it showed rows deleted: " << cli.err().constData();
        // Held still while the signal is sent, so it comes while the deletion
        // runs whatever the speed of the machine; it is handled on continuing.
        ASSERT_EQ(::kill(cli.pid(), SIGSTOP), 0);
        const qsizetype signalledAt = cli.err().size();
        ASSERT_EQ(::kill(cli.pid(), signal), 0);
        ASSERT_EQ(::kill(cli.pid(), SIGCONT), 0);
        const int status = cli.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;

        const QList<QJsonObject> reports = jsonLines(cli.out());
        ASSERT_EQ(firstDifference(rowsOf(reports), before), "") << "one report a row, in listing order";
        QStringList deleted;
        int notDeleted = 0;
        for (const QJsonObject &report : reports) {
            if (report.value("result").toString() == QLatin1String("deleted")) {
                deleted << rowOf(report);
                continue;
            }
            EXPECT_EQ(report.value("result").toString().toStdString(), "not deleted") << rowOf(report).toStdString();
            EXPECT_EQ(report.value("reason").toString().toStdString(), "stopped before its turn");
            ++notDeleted;
        }
        EXPECT_FALSE(deleted.isEmpty()) << "progress was shown once rows were deleted";
        EXPECT_EQ(firstDifference(sorted(listedRows(home)), sortedWithout(before, deleted)), "");
        expectDatabasesWhole(home);

        // The progress line is gone before the summary, which says what stays.
        const QByteArray shown = cli.err();
        const qsizetype lastProgress = shown.lastIndexOf("Deleting... ");
        const qsizetype cleared = shown.indexOf("\r\x1b[K", lastProgress);
        const qsizetype summary = shown.indexOf(QStringLiteral("%1 deleted, ").arg(deleted.size()).toUtf8());
        EXPECT_TRUE(lastProgress < cleared && cleared < summary) << shown.constData();
        EXPECT_TRUE(shown.contains(("stopped by SIG" + name).c_str())) << shown.constData();
        // A line written before the signal may be read after it, and the
        // deletion may show one more before it stops: never a run of them.
        EXPECT_LE(shown.mid(signalledAt).count("Deleting... "), 2) << "the deletion went on after the signal";
        if (notDeleted == 0)
            GTEST_SKIP() << "the deletion had ended before the signal came";
        EXPECT_TRUE(shown.contains(QStringLiteral(", %1 not deleted").arg(notDeleted).toUtf8())) << shown.constData();
    }
}
