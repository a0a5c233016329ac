/*
 * Builds temporary browser homes from generated profiles and runs a program on them in an
 * environment assembled from scratch. The constructor writes the profiles into the object's own
 * folder, and the two cookie methods then edit the SQLite databases found there. A database step
 * that fails throws std::runtime_error, while a run that crashes, hangs or does not start comes
 * back from runCli() as exit code -1.
 */
#include "cli_home.h"

// Both generators name their header profile_generator.h: reached through their folders.
#include <firefox_writer/profile_generator.h>
#include <home_generator.h>

#include <sqlite3.h>

#include <stdexcept>

namespace clitest {

QProcessEnvironment cliEnvironment(const QString &home, const QString &tempDir, const QProcessEnvironment &extra)
{
    // Starts empty, so variables set on the machine running the tests do not reach the program;
    // PATH is the one value read from the calling process.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("TMPDIR"), tempDir);
    if (!home.isEmpty())
        environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), tempDir + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), tempDir + QStringLiteral("/no-system-data"));
    // Added last, so a key in `extra` replaces the value set above, HOME and TMPDIR included.
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    return environment;
}

CliRun runCli(const QStringList &arguments, const QString &home, const QString &tempDir, const QString &program,
    const QProcessEnvironment &extra)
{
    QProcess process;
    process.setProcessEnvironment(cliEnvironment(home, tempDir, extra));
    process.start(program, arguments);
    CliRun run;
    // The limit is two minutes. A program that did not start also ends up here, and both cases
    // return the untouched CliRun: exit code -1 and empty outputs.
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

GeneratedHome::GeneratedHome()
    : GeneratedHome({ 6, 4, 5 }, { 5, 3, 4 })
{
}

GeneratedHome::GeneratedHome(const ProfileCounts &chromium, const ProfileCounts &firefox)
{
    quillet::generator::HomeProfiles()
        .chromium({ chromium.cacheEntries, chromium.cookies, chromium.history }, 3)
        .firefox({ firefox.cacheEntries, firefox.cookies, firefox.history })
        .generate(path().toStdString());
}

// One connection carries all three statements, since a temporary table is visible only to the
// connection that made it. If the highest id is 3, the copy gets 4. The table must already hold a
// cookie: with none, the statements succeed and insert nothing.
void GeneratedHome::addFirefoxCookie(const QByteArray &name, const QByteArray &host, const QByteArray &cookiePath) const
{
    const std::string database
        = quillet::firefoxwriter::generatedProfileIn(path().toStdString()).profileDir + "/cookies.sqlite";
    sqlite3 *db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database);
    }
    // A copy of the first cookie under another name, whatever the table's columns.
    const char *sql[] = {
        "CREATE TEMP TABLE extra AS SELECT * FROM moz_cookies ORDER BY id LIMIT 1",
        "UPDATE extra SET id = (SELECT max(id) + 1 FROM moz_cookies), name = ?1, host = coalesce(?2, host), "
        "path = coalesce(?3, path)",
        "INSERT INTO moz_cookies SELECT * FROM extra",
    };
    bool ok = true;
    for (const char *text : sql) {
        sqlite3_stmt *statement = nullptr;
        // Prepared inside the loop because preparing the UPDATE needs the table `extra`, which
        // exists only after the first statement has run. Once `ok` is false, later rounds just
        // finalize a null statement, which SQLite allows.
        ok = ok && sqlite3_prepare_v2(db, text, -1, &statement, nullptr) == SQLITE_OK;
        if (ok && sqlite3_bind_parameter_count(statement) == 3) {
            int index = 0;
            for (const QByteArray *value : { &name, &host, &cookiePath }) {
                ++index;
                // A null value stays unbound, which SQLite reads as NULL, so coalesce() keeps the
                // first cookie's host or path. An empty but non-null value is bound and replaces
                // it.
                if (!value->isNull())
                    sqlite3_bind_text(
                        statement, index, value->constData(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
            }
        }
        ok = ok && sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    if (!ok)
        throw std::runtime_error("cannot add a cookie to " + database);
}

namespace {

// Runs `sql` on `database`, its parameters ?1, ?2... bound to `values`.
void runSql(const std::string &database, const char *sql, const QList<QByteArray> &values)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    bool ok = sqlite3_open(database.c_str(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < values.size(); ++i) {
        ok = sqlite3_bind_text(
                 statement, i + 1, values[i].constData(), static_cast<int>(values[i].size()), SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    // A statement that returns a row gives SQLITE_ROW and counts as failed, so this helper suits
    // statements without results.
    ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (!ok)
        throw std::runtime_error(std::string("cannot run ") + sql + " on " + database);
}

} // namespace

void GeneratedHome::addCookieCopies(
    const QByteArray &name, const QList<QByteArray> &firefox, const QList<QByteArray> &chromium) const
{
    const std::string home = path().toStdString();
    for (const QByteArray &attributes : firefox) {
        // The third value follows from the suffix: one that contains "partitionKey" gives 1, and
        // one without it, such as the empty suffix, gives 0.
        runSql(quillet::firefoxwriter::generatedProfileIn(home).profileDir + "/cookies.sqlite",
            "INSERT INTO moz_cookies (originAttributes, name, value, host, path, expiry, lastAccessed, creationTime,"
            " isSecure, isHttpOnly, inBrowserElement, sameSite, schemeMap, isPartitionedAttributeSet, updateTime)"
            " VALUES (?1, ?2, 'v', '127.0.0.1', '/', 4102444800000, 1797306103000000, 1797306103000000, 1, 0, 0, 0,"
            " 2, ?3, 1797306103000000)",
            { attributes, name, attributes.contains("partitionKey") ? "1" : "0" });
    }
    for (const QByteArray &site : chromium) {
        // There is no column list, so the values must match the table's columns in number and
        // order. Each runSql() call commits by itself: a throw leaves the copies added before it.
        runSql(home + "/.config/chromium/Default/Cookies",
            "INSERT INTO cookies VALUES (13410000000000000, '127.0.0.1', ?1, ?2, '', 'v10', '/', 0, 1, 1,"
            " 13410000000000000, 0, 0, 1, -1, 2, 443, 13410000000000000, 1, 1)",
            { site, name });
    }
}

} // namespace clitest
