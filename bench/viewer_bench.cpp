// Viewer benchmark over a generated store of 1,000,000 entries, each figure
// against a plain baseline measured in the same run:
//   startup            Main() to a filled, laid-out list / the control's listing with a host that only counts
//   sort_click_<col>   a header click (sort and relayout) / std::sort of the same texts, same comparison
//   memory_per_row     heap bytes per loaded row (model and view) / (bytes of the row's seven texts + 64)
// Prints one line per figure: ratio <name> <measured> <target>. Times are the
// thread's CPU time, so other work on a shared machine does not count; wall
// times are printed beside them.

#include "basCache.h"
#include "cache_list_model.h"
#include "frmMain.h"
#include "report_list_view.h"

#include <quillet/com/event_sink.h>
#include <quillet/com/memory_property_bag.h>
#include <quillet/nimbrel.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/source/memory_source.h>
#include <urlcache/store/url_cache_store.h>

#include <QApplication>
#include <QHeaderView>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace quillet;
constexpr int kEntries = 1'000'000;

// CPU time and wall time of this thread since a start.
class Stopwatch {
public:
    Stopwatch()
        : m_cpu(cpuNow())
        , m_wall(std::chrono::steady_clock::now())
    {
    }
    double cpu() const { return cpuNow() - m_cpu; }
    double wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count(); }

private:
    static double cpuNow()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    double m_cpu;
    std::chrono::steady_clock::time_point m_wall;
};

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Cookies, history and pinned cache entries (all listed with every type
// selected), with paths, addresses, sizes and times of realistic length.
std::vector<urlcache::CacheEntry> generateEntries()
{
    std::mt19937_64 random(20040615);
    const char *hosts[]
        = { "www.example.com", "cdn.example.net", "static.example.org", "news.example.com", "img.example.net" };
    std::vector<urlcache::CacheEntry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        urlcache::CacheEntry entry;
        const std::string host = hosts[random() % 5];
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(random()));
        switch (i % 3) {
        case 0:
            entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            entry.url = "Cookie:session_" + std::to_string(random() % 1000) + "@" + host + "/";
            entry.localFileName = "/home/user/.config/chromium/Default/Network/Cookies";
            break;
        case 1:
            entry.type = plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            entry.url = "Visited: https://" + host + "/articles/" + std::to_string(random() % 100000) + ".html";
            entry.localFileName = "/home/user/.config/chromium/Default/History";
            break;
        default:
            entry.type = plat::STICKY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            entry.url = "https://" + host + "/assets/" + hash + "/bundle.js?v=" + std::to_string(random() % 100);
            entry.localFileName = std::string("/home/user/.cache/chromium/Default/Cache/Cache_Data/") + hash + "_0";
            break;
        }
        entry.size = random() % 2'000'000;
        const auto someTime = [&] {
            return urlcache::fileTimeFromUnixSeconds(946684800 + static_cast<std::int64_t>(random() % 800'000'000));
        };
        entry.expires = random() % 4 == 0 ? 0 : someTime();
        entry.lastModified = someTime();
        entry.lastAccess = someTime();
        entry.lastSync = random() % 3 == 0 ? 0 : someTime();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The control's listing alone: created and configured as the window does, with a host that only counts.
double countingListing()
{
    auto control = com::createObject<com::IDispatch>(nimbrel::kProgId);
    auto site = control.as<com::IControl>();
    com::MemoryPropertyBag design = com::MemoryPropertyBag::fromText(
        "editedentry = True\nofflineentry = True\nonlineentry = True\nstickyentry = True\n"
        "sparseentry = True\ncookies = True\nvisitedhistory = True\n");
    site->ReadProperties(&design);
    std::int64_t events = 0;
    auto sink = com::makeEventSink([&events](com::DispId id, std::span<com::Variant>) {
        if (id == nimbrel::DISPID_ItemFound)
            ++events;
    });
    site->SetEventSink(sink.get());
    const Stopwatch watch;
    com::Variant count;
    control->Invoke(nimbrel::DISPID_GetCacheURLList, com::InvokeKind::Method, {}, &count);
    const double elapsed = watch.cpu();
    std::printf("  listing alone: cpu %.3f s, wall %.3f s\n", elapsed, watch.wall());
    site->SetEventSink(nullptr);
    if (events != kEntries || count.int32Value() != kEntries)
        std::fprintf(stderr, "counting host saw %lld events\n", static_cast<long long>(events));
    return elapsed;
}

std::unique_ptr<viewer::frmMain> startUp(double *elapsed)
{
    const Stopwatch watch;
    auto window = viewer::Main();
    QCoreApplication::processEvents(); // the list lays out its rows
    *elapsed = watch.cpu();
    std::printf("  start-up: cpu %.3f s, wall %.3f s\n", *elapsed, watch.wall());
    if (!window || window->cacheList()->rowCount() != kEntries)
        std::fprintf(stderr, "the window did not list every entry\n");
    return window;
}

void printRatio(const char *name, double measured, double target)
{
    std::printf("ratio %s %.3f %.2f\n", name, measured, target);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const auto source = std::make_shared<urlcache::MemorySource>(generateEntries());
    urlcache::installUrlCacheStore(std::make_shared<urlcache::FixedStore>(urlcache::SourceList { source }));

    // (a) start-up, best of two each, alternating so both see the same machine state.
    double listing = countingListing();
    double window = 0;
    std::unique_ptr<viewer::frmMain> main = startUp(&window);
    main.reset();
    QCoreApplication::processEvents();
    listing = std::min(listing, countingListing());
    double again = 0;
    const std::size_t heapBefore = heapInUse();
    main = startUp(&again);
    const std::size_t heapLoaded = heapInUse();
    window = std::min(window, again);
    printRatio("startup", window / listing, 1.25);

    // (c) memory per row: the heap the window took on while starting with every row loaded.
    viewer::CacheListModel *list = main->cacheList();
    double textBytes = 0;
    for (int row = 0; row < list->rowCount(); ++row) {
        for (int c = 0; c < viewer::CacheListModel::kColumnCount; ++c)
            textBytes += static_cast<double>(list->textView(row, c).size()); // ASCII: one byte a character
    }
    textBytes /= list->rowCount();
    // Everything the window holds: widgets, the model's rows and the view's own row items.
    const double perRow = static_cast<double>(heapLoaded - heapBefore) / kEntries;
    std::printf("memory: %.1f bytes a row for %.1f bytes of text\n", perRow, textBytes);
    printRatio("memory_per_row", perRow / (textBytes + 64), 2.0);

    // (b) a click on each header against std::sort of the same texts in the same order.
    QHeaderView *header = main->lvwCache()->header();
    const char *names[]
        = { "name", "internet_address", "size", "expires", "last_modified", "last_accessed", "last_checked" };
    for (int c = 0; c < viewer::CacheListModel::kColumnCount; ++c) {
        std::vector<QString> texts;
        texts.reserve(kEntries);
        for (int row = 0; row < list->rowCount(); ++row)
            texts.push_back(list->text(row, c));
        const Stopwatch sortWatch;
        std::sort(texts.begin(), texts.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        const double baseline = sortWatch.cpu();
        const double baselineWall = sortWatch.wall();

        const Stopwatch clickWatch;
        emit header->sectionClicked(c);
        QCoreApplication::processEvents();
        const double click = clickWatch.cpu();
        std::printf("  %s: std::sort cpu %.3f s (wall %.3f), click cpu %.3f s (wall %.3f)\n", names[c], baseline,
            baselineWall, click, clickWatch.wall());
        printRatio((std::string("sort_click_") + names[c]).c_str(), click / baseline, 1.5);
    }
    return 0;
}
