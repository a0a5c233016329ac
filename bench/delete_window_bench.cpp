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
#include "every_kind.h"
#include "floor_deletion.h"

#include "cache_list_model.h"
#include "chromium_writer/profile_generator.h"
#include "frmMain.h"
#include "report_list_view.h"

#include <quillet/com/variant.h>
#include <quillet/nimbrel.h>
#include <urlcache/store/url_cache_store.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace uc = quillet::urlcache;
using quillet::viewer::CacheListModel;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const std::string root = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const std::string windowHome = root + "/window";
    const std::string plainHome = root + "/plain";

    const auto generateStart = Clock::now();
    quillet::writer::ProfileOptions chromium;
    chromium.home = windowHome;
    chromium.cacheEntries = 3000;
    chromium.cookies = 1000;
    chromium.historyUrls = 20000;
    quillet::writer::generateChromiumProfile(chromium);
    std::filesystem::copy(windowHome, plainHome, std::filesystem::copy_options::recursive);
    std::printf("generated and copied the home in %.1f s\n", secondsSince(generateStart));
    // No kept sites: every selected row is deleted.
    const std::string config = root + "/config";
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::sync();
    ::sleep(2); // the files stand still, as in a home whose browser is closed

    uc::installUrlCacheStore(
        std::make_shared<uc::HomeStore>(uc::HomeContext(uc::HomePaths::forHome(windowHome), ::getuid())));
    quillet::viewer::frmMain main;
    if (!main.hasControl()) {
        std::fprintf(stderr, "the control could not be created\n");
        return 1;
    }
    quillet::bench::listEveryKind(*main.Nimbrel1());
    main.show();
    main.GetCache();
    QCoreApplication::processEvents();
    CacheListModel &list = *main.cacheList();
    const int listed = list.rowCount();

    // The floor, on the copy, for the same rows.
    const auto floorStart = Clock::now();
    int floorDone = 0;
    {
        quillet::bench::FloorDeletion floor;
        for (int i = 0; i < listed; ++i) {
            const std::string file = list.localPath(i).toStdString();
            floorDone += floor.remove(list.text(i, CacheListModel::InternetAddress).toStdString(),
                             plainHome + file.substr(windowHome.size()))
                ? 1
                : 0;
        }
        floor.commit();
    }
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

    std::printf("floor: %d of %d rows in %.3f s\n", floorDone, listed, floorSeconds);
    std::printf("main window: %d rows selected and deleted in %.3f s, %d rows listed after\n", listed, windowSeconds,
        list.rowCount());
    quillet::bench::printRatio("delete_window", windowSeconds / floorSeconds, 3);
    return listed == 24000 && list.rowCount() == 0 ? 0 : 1;
}
