// Deleting every listed row of a generated home as one action, against the
// floor measured in the same run on an identical copy of the home: the same
// rows by the same keys, one transaction per database, and the same unlinks
// (floor_deletion.h). Listing is not measured.
//
// 1. One Chromium profile of 24,000 rows (20,000 visited addresses, 3,000
//    cached entries, 1,000 cookies), through DeleteListedUrlCacheEntries, as
//    the windows and the command line delete. Also the bytes it writes (the
//    process's writes, /proc/self/io `wchar`) against the size of the stores
//    it changes.
// 2. A home of 266,000 rows, a Chromium and a Firefox profile each with
//    30,000 cached entries, 3,000 cookies and 100,000 visited addresses,
//    through the command line's deletion: two rounds on fresh copies, the
//    fastest of each side.
//
// Prints "ratio delete_rows_bytes <written / stores> 4" and
// "ratio delete_rows_cli <ours / floor> 2".
// Usage: delete_rows_bench [folder to generate in (kept afterwards)]

#include "bench_clock.h"
#include "floor_deletion.h"
#include "generated_homes.h"

#include <last_error.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/store/url_cache_store.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quillet::bench::ListedRow;
using quillet::bench::prepareHomes;
using quillet::bench::secondsSince;
using quillet::bench::useHome;
namespace uc = quillet::urlcache;

// Bytes this process has handed to write calls so far.
std::uint64_t bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "wchar:")
            return value;
    }
    return 0;
}

std::uint64_t treeBytes(const std::string &root)
{
    std::uint64_t bytes = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            bytes += entry.file_size();
    }
    return bytes;
}

// The floor on the copy at `plain` of the rows listed in `ours`.
double floorSeconds(const std::vector<ListedRow> &rows, const std::string &ours, const std::string &plain)
{
    const auto start = Clock::now();
    const std::size_t done = quillet::bench::floorInCopy(
        rows.size(),
        [&rows](
            std::size_t i) { return std::pair<const std::string &, const std::string &>(rows[i].url, rows[i].file); },
        ours, plain);
    const double seconds = secondsSince(start);
    std::printf("floor: %zu of %zu rows in %.3f s\n", done, rows.size(), seconds);
    return seconds;
}

// Every row through DeleteListedUrlCacheEntries; the rows deleted.
std::size_t deleteAll(const std::vector<ListedRow> &rows)
{
    std::vector<plat::LISTED_URL_CACHE_ENTRY> entries;
    entries.reserve(rows.size());
    for (const ListedRow &row : rows)
        entries.push_back({ row.url.c_str(), row.file.c_str(), row.key.c_str() });
    std::size_t deleted = 0;
    for (const std::optional<uc::DeleteOutcome> &answer : plat::DeleteListedUrlCacheEntries(entries))
        deleted += answer == uc::DeleteOutcome::Deleted ? 1u : 0u;
    return deleted;
}

bool chromiumProfile(const std::string &root)
{
    const std::string ours = root + "/chromium-ours";
    const std::string plain = root + "/chromium-plain";
    prepareHomes(ours, plain, [](const std::string &home) {
        quillet::generator::HomeProfiles().chromium({ 3000, 1000, 20000 }).generate(home);
    });
    useHome(ours);
    const std::vector<ListedRow> rows = quillet::bench::listRows(true);
    const std::uint64_t storeBytes = treeBytes(ours + "/.config/chromium") + treeBytes(ours + "/.cache/chromium");
    const double floor = floorSeconds(rows, ours, plain);

    const std::uint64_t writtenBefore = bytesWritten();
    const auto start = Clock::now();
    const std::size_t deleted = deleteAll(rows);
    const double seconds = secondsSince(start);
    const std::uint64_t written = bytesWritten() - writtenBefore;
    std::printf("DeleteListedUrlCacheEntries: %zu of %zu rows in %.3f s (%.2f x the floor); wrote %.1f MB, "
                "the profile holds %.1f MB\n",
        deleted, rows.size(), seconds, seconds / floor, double(written) / 1e6, double(storeBytes) / 1e6);
    quillet::bench::printRatio("delete_rows_bytes", double(written) / double(storeBytes), 4);
    return deleted == rows.size();
}

// The command line beside this program, run on `home` with `arguments`, its
// output thrown away; its seconds, or a negative number when it failed.
double runCommandLine(const std::string &home, const QStringList &arguments)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME" })
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const auto start = Clock::now();
    program.start(QString::fromStdString((self.parent_path() / "quillet-cache").string()), arguments);
    if (!program.waitForFinished(-1) || program.exitStatus() != QProcess::NormalExit)
        return -1;
    const double seconds = secondsSince(start);
    // 1: some row was not deleted, which the check after it tells.
    return program.exitCode() <= 1 ? seconds : -1;
}

// Lets what a side left to the disk (the journal, freed blocks) reach it
// before the other side is timed.
void settle()
{
    ::sync();
    ::sleep(1);
}

bool twoEngineHome(const std::string &root)
{
    const std::string source = root + "/home-source";
    quillet::generator::HomeProfiles()
        .chromium({ 30000, 3000, 100000 })
        .firefox({ 30000, 3000, 100000 })
        .generate(source);

    // Two rounds on fresh copies, the floor first in one and last in the
    // other; the fastest run of each side counts.
    double bestFloor = 1e9;
    double bestDeletion = 1e9;
    bool ok = true;
    for (int round = 0; round < 2; ++round) {
        const std::string ours = root + "/home-ours-" + std::to_string(round);
        const std::string plain = root + "/home-plain-" + std::to_string(round);
        prepareHomes(ours, plain, [&source](const std::string &home) {
            std::filesystem::copy(source, home, std::filesystem::copy_options::recursive);
        });
        useHome(ours);
        const std::vector<ListedRow> rows = quillet::bench::listRows(true);
        uc::installUrlCacheStore(nullptr);
        // The listing alone, then the listing and the deletion: the difference is the deletion.
        const double listing = runCommandLine(ours, { QStringLiteral("--format"), QStringLiteral("json") });
        const auto ourRun = [&] {
            settle();
            return runCommandLine(ours,
                { QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--delete"),
                    QStringLiteral("--no-kept-sites") });
        };
        const auto floorRun = [&] {
            settle();
            return floorSeconds(rows, ours, plain);
        };
        double run = 0;
        double floor = 0;
        if (round == 0) {
            floor = floorRun();
            run = ourRun();
        } else {
            run = ourRun();
            floor = floorRun();
        }
        useHome(ours);
        const std::size_t left = quillet::bench::listRows(true).size();
        uc::installUrlCacheStore(nullptr);
        if (listing < 0 || run < 0) {
            std::printf("quillet-cache failed\n");
            return false;
        }
        const double deletion = run - listing;
        std::printf("quillet-cache --delete: %zu rows, %zu left, in %.3f s, of which listing %.3f s; the deletion "
                    "%.3f s (%.2f x the floor)\n",
            rows.size(), left, run, listing, deletion, deletion / floor);
        bestFloor = std::min(bestFloor, floor);
        bestDeletion = std::min(bestDeletion, deletion);
        ok = ok && left == 0;
        std::filesystem::remove_all(ours);
        std::filesystem::remove_all(plain);
    }
    quillet::bench::printRatio("delete_rows_cli", bestDeletion / bestFloor, 2);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    const std::string root = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const bool profileOk = chromiumProfile(root);
    const bool homeOk = twoEngineHome(root);
    return profileOk && homeOk ? 0 : 1;
}
