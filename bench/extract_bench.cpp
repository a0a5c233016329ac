// Extracting every cached entry of a home that holds 30,000 cached responses
// of each engine (a Chromium, a Firefox and a GNOME Web profile written by
// the project's generators), as quillet-cache --home <home> --extract <dir>
// does: the control lists the home's stores, and each row's stored response
// is opened through the store that listed it and saved, decoded, into one
// folder. Against it, in the same run: a plain copy of the same cache
// folders, file by file (as cp -r copies them), plus the time to decode the
// bodies with a content coding with the same libraries. The generated bodies
// carry no content coding, so the baseline is the copy alone.
//
// Prints the seconds of each and "ratio extract <extract / baseline> 1.5".
// Usage: extract_bench [folder to generate in (kept afterwards) [entries per engine]]

#include "bench_clock.h"
#include "generated_homes.h"

#include "content_extraction.h"
#include "control_listing.h"
#include "observed_store.h"
#include "output_sink.h"
#include "row_writers.h"

#include <ansi/ansi_code_page.h>
#include <urlcache/kit/unique_fd.h>
#include <urlcache/store/url_cache_store.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace quillet;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kDefaultEntriesPerEngine = 30000;

struct Home {
    std::string path;
    std::vector<std::string> cacheFolders;
};

Home generate(const std::string &path, std::uint64_t entriesPerEngine)
{
    const generator::ProfileSize size { entriesPerEngine, 10, 10 };
    return { path, generator::HomeProfiles().chromium(size).firefox(size).webkit(size).generate(path) };
}

struct Extracted {
    int rows = 0;
    int saved = 0;
    int partial = 0;
    int failed = 0;
};

// What quillet-cache --home <home> --extract <folder> does, in its text
// output (written to /dev/null).
Extracted extract(const Home &home, const std::string &folder, std::FILE *devNull)
{
    const char *callerHome = std::getenv("HOME");
    auto store = std::make_shared<cli::ObservedStore>(
        urlcache::HomeContext::otherHome(home.path, callerHome != nullptr ? callerHome : "/nonexistent"));
    urlcache::installUrlCacheStore(store);
    Extracted result;
    {
        QString problem;
        const com::ComPtr<com::IDispatch> control = cli::createControl(&problem);
        if (!control) {
            std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
            std::exit(1);
        }
        cli::setTypeProperties(*control.get(), {});
        urlcache::Result<urlcache::OutputFolder, urlcache::OutputFolderError> opened
            = urlcache::OutputFolder::open(folder, ::geteuid());
        if (!opened) {
            std::fprintf(stderr, "cannot make %s\n", folder.c_str());
            std::exit(1);
        }
        cli::ContentExtraction extraction(*store, std::move(opened).value());
        cli::OutputSink sink(devNull);
        const auto writer = cli::makeRowWriter(cli::OutputFormat::Text, sink, plat::systemAnsiCodePage());
        cli::ListingSettings settings;
        settings.store = store.get();
        store->keepEntries(true);
        cli::listRows(control, settings, [&](const cli::ListedRow &row) {
            ++result.rows;
            if (row.entry != nullptr)
                extraction.handle(*row.entry);
            writer->write(row);
        });
        writer->finish();
        result.saved = extraction.saved();
        result.partial = extraction.partial();
        result.failed = extraction.failed();
    }
    urlcache::installUrlCacheStore(nullptr);
    return result;
}

// Copies `from` into the new file `to` with read and write, as cp does for
// a file it cannot clone.
bool copyFile(const std::string &from, const std::string &to, std::vector<char> &buffer)
{
    const urlcache::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    const urlcache::UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!in.isValid() || !out.isValid())
        return false;
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (::write(out.get(), buffer.data(), static_cast<std::size_t>(got)) != got)
            return false;
    }
}

// cp -r of every cache folder into `target`; returns the files copied.
std::size_t copyCaches(const Home &home, const std::string &target)
{
    std::vector<char> buffer(std::size_t { 128 } * 1024);
    std::size_t files = 0;
    for (std::size_t i = 0; i < home.cacheFolders.size(); ++i) {
        const fs::path from = home.cacheFolders[i];
        const fs::path to = fs::path(target) / std::to_string(i);
        fs::create_directories(to);
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(from)) {
            const fs::path copy = to / fs::relative(entry.path(), from);
            if (entry.is_directory()) {
                fs::create_directory(copy);
            } else if (entry.is_regular_file()) {
                if (!copyFile(entry.path().string(), copy.string(), buffer)) {
                    std::fprintf(stderr, "cannot copy %s\n", entry.path().c_str());
                    std::exit(1);
                }
                ++files;
            }
        }
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    const std::string root = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const std::uint64_t entriesPerEngine = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kDefaultEntriesPerEngine;
    const auto generateStart = std::chrono::steady_clock::now();
    fs::create_directories(root + "/home");
    const Home home = generate(fs::canonical(root + "/home").string(), entriesPerEngine);
    std::printf("extract: generated 3 x %llu cached entries in %.1f s\n",
        static_cast<unsigned long long>(entriesPerEngine),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - generateStart).count());

    std::FILE *devNull = std::fopen("/dev/null", "wb");
    if (devNull == nullptr)
        return 1;
    Extracted extracted;
    std::size_t copied = 0;
    double extractSeconds = 0;
    double copySeconds = 0;
    // In turns, each round into new folders, removed before the next round:
    // what the kernel has not written out yet of a removed file it drops, so
    // no round pays for the writes of another.
    for (int round = 0; round < 3; ++round) {
        const std::string extractedTo = root + "/extracted-" + std::to_string(round);
        const std::string copiedTo = root + "/copied-" + std::to_string(round);
        const double e = bench::fastestSeconds(1, [&] { extracted = extract(home, extractedTo, devNull); });
        const double c = bench::fastestSeconds(1, [&] { copied = copyCaches(home, copiedTo); });
        extractSeconds = round == 0 ? e : std::min(extractSeconds, e);
        copySeconds = round == 0 ? c : std::min(copySeconds, c);
        fs::remove_all(extractedTo);
        fs::remove_all(copiedTo);
    }
    std::fclose(devNull);

    const std::uint64_t cached = 3 * entriesPerEngine;
    if (extracted.failed != 0 || static_cast<std::uint64_t>(extracted.saved) != cached) {
        std::fprintf(stderr, "extract: saved %d of %llu cached entries, %d not saved\n", extracted.saved,
            static_cast<unsigned long long>(cached), extracted.failed);
        return 1;
    }
    std::printf("extract: %d rows listed, %d entries saved (%d partial) in %.3f s; "
                "%zu cache files copied in %.3f s, nothing to decode\n",
        extracted.rows, extracted.saved, extracted.partial, extractSeconds, copied, copySeconds);
    bench::printRatio("extract", extractSeconds / copySeconds, 1.5);
    return 0;
}
