// Deleting 10,000 rows found in the Find window, spread over three engines,
// against the same deletions through the store directly, measured in the same
// run on an identical copy of the home.
//
// The home holds a Chromium, a Firefox and a GNOME Web profile, each with
// cached content, cookies and visited addresses. The main window lists every
// kind of entry (no type box ticked: the store's default set), the Find window
// (real widgets on the offscreen platform) finds the rows matching "77", and
// its Delete command deletes the first 10,000 of them, selected as one range.
// The baseline deletes the entries of the same rows, in the same order, in
// the copy: the sources the store gives for a deletion, and for each row the
// source that lists it deleting its one entry (what DeleteListedUrlCacheEntry
// does for one row). Both sides work in turns of 1,000 rows, so a slower
// moment of the disk falls on both alike.
//
// Prints the milliseconds per row and "ratio delete_found <window / store> 1.3".
// Usage: delete_found_bench [folder to generate in (kept afterwards)]

#include "bench_clock.h"
#include "generated_homes.h"
#include "main_window_listing.h"
#include "report_list_view.h"

#include "cache_list_model.h"
#include "frmFind.h"
#include "frmMain.h"

#include <quillet/com/variant.h>
#include <quillet/nimbrel.h>
#include <urlcache/source/entry_address.h>
#include <urlcache/store/url_cache_store.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quillet::bench::secondsSince;
namespace uc = quillet::urlcache;
using quillet::viewer::CacheListModel;

constexpr int kRows = 10000;
constexpr int kTurn = 1000;

// Sizes at which about a third of the rows matching "77" is in each engine.
void generate(const std::string &home)
{
    quillet::generator::HomeProfiles()
        .chromium({ 24000, 3000, 40000 })
        .firefox({ 12000, 3000, 30000 })
        .webkit({ 12000, 3000, 60000 })
        .generate(home);
}

struct Row {
    std::string url;
    std::string file;
};

// The same deletion as the window's, through the store: the sources are asked
// for once a turn, as a series of deletions asks for them.
int deleteThroughStore(uc::UrlCacheStore &store, const std::vector<Row> &rows, std::size_t first, std::size_t count)
{
    int deleted = 0;
    const uc::SourceList sources = store.sourcesForDeletion();
    for (std::size_t i = first; i < first + count; ++i) {
        const Row &row = rows[i];
        const uc::AddressKind kind = uc::addressKind(row.url);
        uc::DeleteOutcome outcome = uc::DeleteOutcome::NotFound;
        for (const auto &source : sources) {
            if (source->holdsAddressKind(kind) && source->holdsLocalFile(row.file))
                outcome = uc::combineOutcomes(outcome, source->deleteListedEntry(row.url, row.file, {}));
        }
        deleted += outcome == uc::DeleteOutcome::Deleted ? 1 : 0;
    }
    return deleted;
}

} // namespace

int main(int argc, char **argv)
{
    quillet::bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const std::string root = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const std::string windowHome = root + "/window";
    const std::string storeHome = root + "/store";

    quillet::bench::prepareHomes(windowHome, storeHome, generate);
    quillet::bench::useEmptyConfig(root);

    const std::shared_ptr<uc::HomeStore> windowStore = quillet::bench::storeOf(windowHome);
    const std::shared_ptr<uc::HomeStore> plainStore = quillet::bench::storeOf(storeHome);

    uc::installUrlCacheStore(windowStore);
    quillet::viewer::frmMain main;
    if (!quillet::bench::listInMainWindow(main))
        return 1;
    quillet::viewer::frmFind find(main.Nimbrel1(), &main);
    find.setCacheLVW(main.lvwCache());
    find.setDeletionProgress(&main.deletionProgress());
    find.show();
    QCoreApplication::processEvents();
    find.txtSearchString()->setText(QStringLiteral("77"));
    find.cmdFind()->click();
    QCoreApplication::processEvents();
    CacheListModel &results = *find.results();
    const int found = results.rowCount();
    std::printf("listed %d rows, found %d\n", main.cacheList()->rowCount(), found);
    if (found < kRows) {
        std::fprintf(stderr, "fewer than %d rows found\n", kRows);
        return 1;
    }

    // The rows the window deletes, as the copy names them.
    std::vector<Row> rows;
    int engines[3] = {};
    for (int i = 0; i < kRows; ++i) {
        std::string file = results.localPath(i).toStdString();
        engines[file.find("/mozilla/") != std::string::npos ? 1 : file.find("epiphany") != std::string::npos ? 2 : 0]++;
        rows.push_back({ results.text(i, CacheListModel::InternetAddress).toStdString(),
            storeHome + file.substr(windowHome.size()) });
    }
    std::printf("deleting %d rows: %d Chromium, %d Firefox, %d GNOME Web\n", kRows, engines[0], engines[1], engines[2]);

    // The copy is listed once too, as the window's home was, before its deletions.
    uc::installUrlCacheStore(plainStore);
    {
        quillet::viewer::frmMain listing;
        quillet::bench::listEveryKind(*listing.Nimbrel1());
        listing.GetCache();
    }

    QAction *deleteCommand = find.findChild<QAction *>(QStringLiteral("mnuEditDelete"));
    double storeSeconds = 0;
    double windowSeconds = 0;
    int storeDeleted = 0;
    for (int turn = 0; turn < kRows / kTurn; ++turn) {
        uc::installUrlCacheStore(plainStore);
        auto start = Clock::now();
        storeDeleted += deleteThroughStore(*plainStore, rows, static_cast<std::size_t>(turn * kTurn), kTurn);
        storeSeconds += secondsSince(start);

        // The next 1,000 rows are the first ones now: the rows deleted before are gone from the list.
        uc::installUrlCacheStore(windowStore);
        find.lvwResults()->selectionModel()->select(
            QItemSelection(results.index(0, 0), results.index(kTurn - 1, CacheListModel::kColumnCount - 1)),
            QItemSelectionModel::ClearAndSelect);
        start = Clock::now();
        deleteCommand->trigger();
        windowSeconds += secondsSince(start);
    }
    QCoreApplication::processEvents();

    const quillet::viewer::DeletionTally tally = find.deletionTally();
    const int notDeleted = tally.refused + tally.failed + tally.partly + tally.notFound + tally.notReached;
    std::printf(
        "store: %d of %d in %.3f s (%.3f ms each)\n", storeDeleted, kRows, storeSeconds, 1000 * storeSeconds / kRows);
    std::printf("Find window: %d of %d in %.3f s (%.3f ms each), %d rows left in its list\n", kRows - notDeleted, kRows,
        windowSeconds, 1000 * windowSeconds / kRows, results.rowCount());
    quillet::bench::printRatio("delete_found", windowSeconds / storeSeconds, 1.3);
    return storeDeleted == kRows && notDeleted == 0 && results.rowCount() == found - kRows ? 0 : 1;
}
