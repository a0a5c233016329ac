// Starts the program's main window over a small demonstration store, sorts
// it by Internet Address, selects two rows and saves a picture of the window
// to the file named on the command line; with "about" or "types" after the
// file name, a picture of that dialog over it instead; with "find", the Find
// window after a search for "example.com". Run it under a display
// server, e.g. through tools/take-screenshot.sh.

#include <basCache.h>
#include <frmAbout.h>
#include <frmCacheTypes.h>
#include <frmFind.h>
#include <frmMain.h>
#include <report_list_view.h>

#include <registry/registry.h>

#include <urlcache/api/url_cache_api.h>
#include <urlcache/source/memory_source.h>
#include <urlcache/store/url_cache_store.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

using quillet::urlcache::CacheEntry;
using quillet::urlcache::fileTimeFromUnixSeconds;

// Times are fixed numbers, not taken from the clock, so the same entries come out on each run.
std::vector<CacheEntry> demonstrationEntries()
{
    const std::string chromium = "/home/ada/.config/chromium/Default/";
    const std::string cache = "/home/ada/.cache/chromium/Default/Cache/Cache_Data/";
    const std::string firefox = "/home/ada/.mozilla/firefox/k2v1x9qe.default-release/";
    const struct {
        std::uint32_t type;
        std::string url;
        std::string file;
        std::uint64_t size;
        std::int64_t time;
    } rows[] = {
        { 0x100001, "Cookie:_session@news.example.com/", chromium + "Network/Cookies", 42, 1718000000 },
        { 0x100001, "Cookie:prefs@www.example.org/", chromium + "Network/Cookies", 18, 1717800000 },
        { 0x200001, "Visited: https://www.example.org/docs/install.html", chromium + "History", 0, 1718100000 },
        { 0x200001, "Visited: https://news.example.com/today", chromium + "History", 0, 1718200000 },
        { 0x000005, "https://cdn.example.net/assets/app.3f9c2e.js", cache + "a41c0d7e2b9f6a55_0", 184233, 1717900000 },
        { 0x000005, "https://cdn.example.net/img/logo.png", cache + "0c9e7a55d1b2f3a4_0", 5120, 1717950000 },
        { 0x100001, "Cookie:sid@shop.example.com/cart", firefox + "cookies.sqlite", 64, 1718050000 },
        { 0x200001, "Visited: https://shop.example.com/cart", firefox + "places.sqlite", 0, 1718060000 },
        { 0x010005, "https://media.example.com/video/intro.webm",
            std::string("/home/ada/.cache/mozilla/firefox/k2v1x9qe.default-release/cache2/entries/5E2A91C0FF3D"),
            2097152, 1718070000 },
    };
    std::vector<CacheEntry> entries;
    for (const auto &row : rows) {
        CacheEntry entry;
        entry.type = row.type;
        entry.url = row.url;
        entry.localFileName = row.file;
        entry.size = row.size;
        // Only one time is listed per row and the others are derived from it; this one is a day
        // earlier. For 1718000000 that gives 1717913600.
        entry.lastModified = fileTimeFromUnixSeconds(row.time - 86400);
        entry.lastAccess = fileTimeFromUnixSeconds(row.time);
        // The "Visited:" rows carry the 0x200000 bit and get no sync time.
        entry.lastSync = (row.type & 0x200000) != 0 ? 0 : fileTimeFromUnixSeconds(row.time);
        // Only the "Cookie:" rows carry the 0x100000 bit and expire, 30 days after their last
        // access: 1718000000 + 2592000 = 1720592000. The other rows keep 0.
        entry.expires = (row.type & 0x100000) != 0 ? fileTimeFromUnixSeconds(row.time + 30L * 86400) : 0;
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

int main(int argc, char *argv[])
{
    // Made before the arguments are counted, because QApplication takes Qt's own options, such as
    // -platform, out of argc and argv.
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: viewer_screenshot <file.png> [about|types|find]\n");
        return 2;
    }
    const QString which = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // The store is installed before Main() makes the window, so that the demonstration entries are
    // already in place when the window is built.
    quillet::urlcache::installUrlCacheStore(std::make_shared<quillet::urlcache::FixedStore>(
        quillet::urlcache::SourceList { std::make_shared<quillet::urlcache::MemorySource>(demonstrationEntries()) }));

    const std::unique_ptr<quillet::viewer::frmMain> window = quillet::viewer::Main();
    if (!window)
        return 1;
    window->resize(760, 330);
    QHeaderView *header = window->lvwCache()->header();
    // Stands in for a user's click on the second column header, since sections count from 0.
    emit header->sectionClicked(1);
    QItemSelectionModel *selection = window->lvwCache()->selectionModel();
    // Rows are picked by their position in the model, so this comes after the click on the header.
    // Select without Clear keeps row 2 selected when row 3 is added, and Rows extends each
    // selection over all columns.
    for (int row : { 2, 3 })
        selection->select(
            window->lvwCache()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->lvwCache()->setFocus();

    const QString file = QString::fromLocal8Bit(argv[1]);
    plat::Registry registry(QDir::tempPath());
    // Declared after the window and the registry, so it is destroyed before them. It stays null
    // without a third argument or with an unknown word, and the main window is pictured then.
    std::unique_ptr<QWidget> dialog;
    if (which == QLatin1String("about"))
        dialog = std::make_unique<quillet::viewer::frmAbout>(registry, window.get());
    else if (which == QLatin1String("types"))
        dialog = std::make_unique<quillet::viewer::frmCacheTypes>(window->Nimbrel1(), window.get());
    else if (which == QLatin1String("find")) {
        auto find = std::make_unique<quillet::viewer::frmFind>(window->Nimbrel1(), window.get());
        // The Find window is given the list to search before the click below can start a search.
        find->setCacheLVW(window->lvwCache());
        find->txtSearchString()->setText(QStringLiteral("example.com"));
        QPushButton *search = find->cmdFind();
        // The timer can fire only once exec() runs, so the click comes after the window is shown.
        // At 100 ms it is well ahead of the picture at 500 ms.
        QTimer::singleShot(100, search, &QPushButton::click);
        dialog = std::move(find);
    }
    if (dialog)
        dialog->show();
    QWidget *pictured = dialog ? dialog.get() : window.get();
    // The delay gives the event loop time to lay out and paint the window first. grab() draws the
    // widget and its children, not the screen, so a dialog's picture does not include the main
    // window.
    QTimer::singleShot(500, &app, [pictured, file] {
        // save() chooses the image format from the file name's suffix. An unknown suffix or a file
        // that cannot be written gives false, and so exit status 1.
        const bool saved = pictured->grab().save(file);
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
