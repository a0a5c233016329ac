// The main window deleting every row of one large Chromium profile: 24,000
// rows (20,000 visited addresses, 3,000 cached entries, 1,000 cookies), all
// selected, then Delete Cache, until the window has its list again. Against
// the floor measured in the same run on an identical copy of the home: the
// same rows by the same keys, one transaction per database, and the same
// unlinks (floor_deletion.h).
//
// Prints "ratio delete_window <window / floor> 3".
// Usage: delete_window_bench [folder to generate in (kept afterwards)]

#include "bench_clock.h"
#include "floor_deletion.h"
#include "generated_homes.h"
#include "main_window_listing.h"

#include "cache_list_model.h"
#include "frmMain.h"
#include "report_list_view.h"

#include <urlcache/store/url_cache_store.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using quillet::bench::secondsSince;
namespace uc = quillet::urlcache;
using quillet::viewer::CacheListModel;

} // namespace

int main(int argc, char **argv)
{
    quillet::bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const std::string root = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const std::string windowHome = root + "/window";
    const std::string plainHome = root + "/plain";

    quillet::bench::prepareHomes(windowHome, plainHome, [](const std::string &home) {
        quillet::generator::HomeProfiles().chromium({ 3000, 1000, 20000 }).generate(home);
    });
    quillet::bench::useEmptyConfig(root);

    uc::installUrlCacheStore(quillet::bench::storeOf(windowHome));
    quillet::viewer::frmMain main;
    if (!quillet::bench::listInMainWindow(main))
        return 1;
    QCoreApplication::processEvents();
    CacheListModel &list = *main.cacheList();
    const int listed = list.rowCount();

    // The floor, on the copy, for the same rows.
    const auto floorStart = Clock::now();
    const std::size_t floorDone = quillet::bench::floorInCopy(
        static_cast<std::size_t>(listed),
        [&list](std::size_t i) {
            const int row = static_cast<int>(i);
            return std::pair(
                list.text(row, CacheListModel::InternetAddress).toStdString(), list.localPath(row).toStdString());
        },
        windowHome, plainHome);
    const double floorSeconds = secondsSince(floorStart);

    main.lvwCache()->selectionModel()->select(
        QItemSelection(list.index(0, 0), list.index(listed - 1, CacheListModel::kColumnCount - 1)),
        QItemSelectionModel::Select);
    QAction *deleteCache = main.menuBar()->findChild<QAction *>(QStringLiteral("mnuFileDeleteCache"));
    if (deleteCache == nullptr) {
        std::fprintf(stderr, "no Delete Cache command\n");
        return 1;
    }
    const auto windowStart = Clock::now();
    deleteCache->trigger();
    const double windowSeconds = secondsSince(windowStart);
    QCoreApplication::processEvents();

    std::printf("floor: %zu of %d rows in %.3f s\n", floorDone, listed, floorSeconds);
    std::printf("main window: %d rows selected and deleted in %.3f s, %d rows listed after\n", listed, windowSeconds,
        list.rowCount());
    quillet::bench::printRatio("delete_window", windowSeconds / floorSeconds, 3);
    return listed == 24000 && list.rowCount() == 0 ? 0 : 1;
}
