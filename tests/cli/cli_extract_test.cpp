// quillet-cache --extract and --headers on a home written in the engines'
// formats: bodies decoded byte for byte, partial content named and said to
// be partial, names that stay in the folder, and a home that stays as it was.

#include "cli_home.h"
#include "started_cli.h"
#include <chromium_fixture.h>
#include <content_encoders.h>
#include <firefox_home.h>
#include <tree_digest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

using clitest::CliRun;
using clitest::runCli;
using clitest::StartedCli;
using namespace quillet::test_support;

namespace {

// The paths appended to this start with a slash, and the tests use the joined text to find a row
// by its address.
const std::string kSite = "http://127.0.0.1:8080";

// Builds the same 2000 lines each time, such as "var v7 = 21;" for i = 7, so one text can be
// stored in three codings and each decoded file compared with it byte for byte.
std::string sampleScript()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "var v" + std::to_string(i) + " = " + std::to_string(i * 3) + ";\n";
    return text;
}

// A file that can't be opened gives "<missing>" rather than an empty array, so it can't pass for a
// file that was saved empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The size is passed on, so a zero byte in the text would not end the copy early.
QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A Chromium profile with coded, ranged and hostile entries, in a home of its own.
class ExtractHome {
public:
    // The fixture object lasts only as long as this constructor, while the files it writes stay in
    // m_home for the test to read. Both m_home and script are initialised before the body runs,
    // which needs them.
    ExtractHome()
    {
        ChromiumProfileFixture profile(root() + "/.config", root() + "/.cache");
        // The address follows the last space of the key; that part alone is what the rows are
        // looked up by.
        const auto key = [](const std::string &url) { return "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url; };
        profile.addCacheEntry({ key(kSite + "/app.js"), gzipEncoded(script),
            { "HTTP/1.1 200 OK", "Content-Encoding: gzip", "Content-Type: text/javascript" }, kFixtureTime1601, {} });
        // Ends in the same name as /app.js, so the two entries compete for one file name in the
        // output folder.
        profile.addCacheEntry({ key(kSite + "/lib/app.js"), zstdEncoded(script),
            { "HTTP/1.1 200 OK", "Content-Encoding: zstd" }, kFixtureTime1601, {} });
        profile.addCacheEntry({ key(kSite + "/page.html"), brotliEncoded(script),
            { "HTTP/1.1 200 OK", "Content-Encoding: br" }, kFixtureTime1601, {} });
        // Both the coded slashes and the final ".." would climb out of the folder if taken as a
        // path; the test expects the plain name "_." instead.
        profile.addCacheEntry(
            { key(kSite + "/..%2F..%2Fescape/.."), "climb", { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} });
        // The body is ordinary text and not real compressed data: it must come out unchanged,
        // reported as "stored as is".
        profile.addCacheEntry({ key(kSite + "/old.z"), "LZW bytes", { "HTTP/1.1 200 OK", "Content-Encoding: compress" },
            kFixtureTime1601, {} });
        // 40 << 20 is 41,943,040 equal bytes, which gzip shrinks to a small fraction, so a small
        // stored entry stands for a large output.
        profile.addCacheEntry({ key(kSite + "/bomb.bin"), gzipEncoded(std::string(std::size_t { 40 } << 20, 'a')),
            { "HTTP/1.1 200 OK", "Content-Encoding: gzip" }, kFixtureTime1601, {} });
        // The ordinary body is empty and the content lies in two ranges, bytes 0 to 3 and 32 to 35
        // of 64, leaving a hole between them and nothing after the second.
        profile.addCacheEntry(
            { key(kSite + "/movie.webm"), "", { "HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-3/64" },
                kFixtureTime1601, { { 0, "head" }, { 32, "tail" } } });
    }
    std::string root() const { return m_home.path().toStdString(); }
    QString path() const { return m_home.path(); }
    // A folder apart from the home, so that temporary files of a run don't show up in the home's
    // digest.
    QString temp() const { return m_temp.path(); }
    const std::string script = sampleScript();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_temp;
};

// A later row with the same address replaces the earlier one. Looking up an address that isn't
// there gives an empty object, so the checks on it fail instead of crashing.
QMap<QString, QJsonObject> rowsByAddress(const CliRun &run)
{
    QMap<QString, QJsonObject> rows;
    for (const QByteArray &line : run.lines()) {
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        rows.insert(row.value("address").toString(), row);
    }
    return rows;
}

} // namespace

TEST(CliExtract, SavesDecodedContentAndSaysWhatIsNotWhole)
{
    const ExtractHome home;
    const auto digest = treeDigest(home.root());
    QTemporaryDir outParent;
    // Neither "made" nor "here" exists yet, so the run has to create both levels.
    const QString out = outParent.path() + "/made/here";
    const CliRun run
        = runCli({ "--home", home.path(), "--extract", out, "--headers", "--format", "json" }, QString(), home.temp());
    EXPECT_EQ(run.exitCode, 1) << "the bomb is not saved: " << run.err.constData();
    const QMap<QString, QJsonObject> rows = rowsByAddress(run);

    struct Case {
        const char *path;
        const char *outcome;
        const char *file;
        QByteArray content;
    };
    const QByteArray script = bytes(home.script);
    // The movie's expected content is 4 + 28 + 4 = 36 bytes: the hole from 4 to 31 is filled with
    // zeros, and the file ends at the last stored byte, not at the full length of 64.
    const Case cases[] = {
        { "/app.js", "complete", "app.js", script },
        { "/lib/app.js", "complete", "app (2).js", script },
        { "/page.html", "complete", "page.html", script },
        { "/..%2F..%2Fescape/..", "complete", "_.", "climb" },
        { "/old.z", "stored as is", "old.z", "LZW bytes" },
        { "/movie.webm", "partial", "movie.partial.webm", QByteArray("head") + QByteArray(28, '\0') + "tail" },
    };
    QStringList expectedFiles;
    for (const Case &c : cases) {
        const QJsonObject row = rows.value(QString::fromStdString(kSite + c.path));
        const QJsonObject content = row.value("content").toObject();
        EXPECT_EQ(content.value("outcome").toString(), c.outcome) << c.path;
        // app.js and lib/app.js meet under one name: whichever comes first keeps it.
        if (QString(c.path).endsWith("app.js"))
            EXPECT_TRUE(content.value("file").toString().startsWith("app")) << c.path;
        else
            EXPECT_EQ(content.value("file").toString(), c.file) << c.path;
        // Reads the file under the name the report gave, which ties the report to what is on disk
        // whichever app.js came first.
        EXPECT_EQ(fileBytes(out + "/" + content.value("file").toString()), c.content) << c.path;
        expectedFiles << content.value("file").toString();
    }
    const QJsonObject movie = rows.value(QString::fromStdString(kSite + "/movie.webm")).value("content").toObject();
    // Each range is a start and an end just past its last byte: "tail" at 32 gives 32 and 36.
    EXPECT_EQ(movie.value("ranges").toArray(), QJsonArray({ QJsonArray({ 0, 4 }), QJsonArray({ 32, 36 }) }));
    const QJsonObject app = rows.value(QString::fromStdString(kSite + "/app.js"));
    EXPECT_EQ(app.value("status").toString(), "HTTP/1.1 200 OK");
    // The status line is reported on its own, so the first header pair is already
    // Content-Encoding.
    EXPECT_EQ(app.value("headers").toArray().first().toArray(), QJsonArray({ "Content-Encoding", "gzip" }));

    const QJsonObject bomb = rows.value(QString::fromStdString(kSite + "/bomb.bin")).value("content").toObject();
    EXPECT_EQ(bomb.value("outcome").toString(), "too large");
    // Holds only for an explicit null; a report without the "file" key would give an undefined
    // value and fail here.
    EXPECT_TRUE(bomb.value("file").isNull());
    EXPECT_TRUE(bomb.value("message").toString().contains("decompression bomb"));

    // Exactly the files reported, all inside the folder, and the home as it was.
    expectedFiles.sort();
    // Hidden files are listed too, so a working file left behind, whose name starts with a dot,
    // would break the comparison, as would any file saved for the bomb.
    QStringList made = QDir(out).entryList(QDir::Files | QDir::Hidden);
    made.sort();
    EXPECT_EQ(made, expectedFiles);
    EXPECT_EQ(QDir(outParent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "made" });
    EXPECT_EQ(treeDigest(home.root()), digest);
}

TEST(CliExtract, HeadersNeverReachTheTerminalAsControlSequences)
{
    QTemporaryDir home;
    QTemporaryDir temp;
    ChromiumProfileFixture profile(home.path().toStdString() + "/.config", home.path().toStdString() + "/.cache");
    // The header value holds a sequence that sets a terminal's title and one that clears its
    // screen.
    profile.addCacheEntry({ "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + kSite + "/evil.txt", "body",
        { "HTTP/1.1 200 OK", "X-Title: \x1b]2;owned\x07\x1b[2J" }, kFixtureTime1601, {} });
    const CliRun text = runCli({ "--home", home.path(), "--headers", "--find", "*evil.txt" }, QString(), temp.path());
    EXPECT_EQ(text.exitCode, 0) << text.err.constData();
    // The doubled backslashes stand for single ones in the output: the escape byte must be printed
    // as the four visible characters \x1b.
    EXPECT_TRUE(text.out.contains("X-Title: \\x1b]2;owned\\x07\\x1b[2J\n")) << text.out.constData();
    for (const QByteArray &stream : { text.out, text.err }) {
        // The cast matters where char is signed: bytes of 0x80 and up would be negative there and
        // wrongly count as control characters. A tab or carriage return fails this check as well.
        for (const char c : stream)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "a raw control character";
    }
}

TEST(CliExtract, HeadersInTextAndRefusals)
{
    const ExtractHome home;
    const CliRun text = runCli({ "--home", home.path(), "--headers", "--find", "*page.html" }, QString(), home.temp());
    EXPECT_EQ(text.exitCode, 0) << text.err.constData();
    EXPECT_TRUE(text.out.contains("\n" + QByteArray::fromStdString(kSite)
        + "/page.html\n    HTTP/1.1 200 OK\n"
          "    Content-Encoding: br\n"))
        << text.out.constData();

    // Taken again before the refused runs, one of which asks for --delete on a home that has rows
    // to lose.
    const auto digest = treeDigest(home.root());
    struct Case {
        QStringList arguments;
        const char *saying;
    };
    const Case cases[] = {
        { { "--home", home.path(), "--extract", home.path() + "/.cache/out" }, "inside the home" },
        { { "--extract", home.temp() + "/x", "--delete" }, "do not go with --delete" },
        { { "--headers", "--format", "csv" }, "not csv" },
        { { "--extract" }, "needs a folder" },
    };
    for (const Case &c : cases) {
        const CliRun run = runCli(c.arguments, home.path(), home.temp());
        // Exit code 2 sets a refused command line apart from the 1 of a run that could not save
        // every entry.
        EXPECT_EQ(run.exitCode, 2) << c.saying;
        EXPECT_TRUE(run.err.contains(c.saying)) << run.err.constData();
    }
    EXPECT_EQ(treeDigest(home.root()), digest);
}

namespace {

// Waits until a file named `name` is made in the folder `watch` watches; false after a while without one.
bool waitForCreation(int watch, const std::string &name)
{
    // Event records are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[8192];
    pollfd ready { watch, POLLIN, 0 };
    // The 30 seconds start afresh after each batch of events; a timeout (0) and an error (-1) both
    // end the wait.
    while (::poll(&ready, 1, 30'000) > 0) {
        const ssize_t size = ::read(watch, buffer, sizeof buffer);
        // One read can return several events, so each is looked at before polling again.
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0 && name == event->name)
                return true;
            // Records vary in length: a 16-byte header followed by len bytes of padded name, so a
            // len of 32 moves on by 48.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

} // namespace

// A run stopped by a signal while it writes never leaves a cut file that
// looks finished: the entry in progress leaves no file at all, the run says
// what it saved, and the program ends by the signal it got.
TEST(CliExtract, AStopSignalInTheMiddleOfAFileLeavesNoCutFile)
{
    QTemporaryDir home;
    QTemporaryDir temp;
    ChromiumProfileFixture profile(home.path().toStdString() + "/.config", home.path().toStdString() + "/.cache");
    const std::string key = "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + kSite;
    // 96 MiB without any coding, so that writing it takes long enough for the program to be
    // stopped midway.
    const std::string big(std::size_t { 96 } << 20, 'b');
    profile.addCacheEntry({ key + "/big.bin", big, { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} });
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        const std::string name = sigabbrev_np(signal);
        const QString out = temp.path() + "/out-" + QString::fromStdString(name);
        ASSERT_TRUE(QDir().mkpath(out));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // The watch is set before the program starts; set later, it could miss the creation of the
        // working file.
        ASSERT_GE(::inotify_add_watch(watch, out.toLocal8Bit().constData(), IN_CREATE), 0);
        StartedCli cli({ "--home", home.path(), "--extract", out }, QString(), temp.path());
        ASSERT_GT(cli.pid(), 0);
        const bool begun = waitForCreation(watch, ".big.bin.quillet-part");
        ::close(watch);
        // Checked only after the watch is closed, so a failure here doesn't leave the descriptor
        // open.
        ASSERT_TRUE(begun) << name << ": " << cli.err().constData();
        // Held still while it is looked at: the working file is there, the file is not named yet.
        ASSERT_EQ(::kill(cli.pid(), SIGSTOP), 0);
        struct stat working { };
        const std::string outPath = out.toStdString();
        // A working file that is gone or already at full size means the stop came too late to
        // prove anything, so the test is skipped rather than failed.
        if (::stat((outPath + "/.big.bin.quillet-part").c_str(), &working) != 0 || working.st_size >= off_t(big.size()))
            GTEST_SKIP() << "the whole file was written before the program could be stopped";
        EXPECT_FALSE(QFile::exists(out + "/big.bin")) << name;
        ::kill(cli.pid(), signal);
        ::kill(cli.pid(), SIGCONT);
        // A signal sent to a stopped process stays pending, so it takes effect once SIGCONT lets
        // the program run again.
        const int status = cli.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name << ": status " << status;
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
            << name << ": neither the cut file nor its working file stays";
        EXPECT_TRUE(cli.err().contains("0 saved to " + out.toLocal8Bit())) << cli.err().constData();
        // The abbreviation comes without its prefix, "TERM" for SIGTERM, so the text looked for is
        // "stopped by SIGTERM".
        EXPECT_TRUE(cli.err().contains(QByteArray("stopped by SIG") + name.c_str())) << cli.err().constData();
    }
}
