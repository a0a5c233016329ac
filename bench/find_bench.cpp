// Find window benchmark over a main list of 1,000,000 rows.
//
// find_search: a search for "cdn" (pattern *CDN*, not case sensitive) run by
// the Find window's Find button, against the same matching done in a plain
// loop over the same rows in this run (read both texts, upper-case, match).
// The window's extra work is the event turns, copying found rows and showing
// them. Target: within 2x.
//
// find_stop_ms: how long after a click on Stop the search has ended. The
// click is posted from another thread at a known moment while a search over
// the million rows runs, the way the window system delivers one; the time
// runs until the Find button's handler returns. Printed as a fraction of
// 100 ms; target: at most 1.

#include "cache_list_model.h"
#include "frmFind.h"
#include "frmMain.h"
#include "report_list_view.h"
#include <wildcard/row_matcher.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::frmMain;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 1'000'000;
constexpr int kRuns = 5;

// Rows like those of a real cache: one in ten from a content delivery host.
void fillMainList(CacheListModel &list)
{
    list.beginAppend();
    for (int i = 0; i < kRows; ++i) {
        const QString number = QString::number(i);
        const QString name = (i % 3 == 0 ? QStringLiteral("f") : QStringLiteral("page")) + number
            + (i % 2 == 0 ? QStringLiteral(".js") : QStringLiteral(".html"));
        const QString address = i % 10 == 7
            ? QStringLiteral("https://static.cdn%1.example.net/assets/v2/").arg(i % 97) + name
            : QStringLiteral("https://www.example%1.org/path/to/some/").arg(i % 89) + name;
        const QString size = QString::number(i % 65536);
        const QString date = QStringLiteral("06/15/2004 12:%1:00 PM").arg(i % 60, 2, 10, QLatin1Char('0'));
        list.appendRow({ name, address, size, QStringLiteral("None"), date, date, date });
    }
    list.endAppend();
}

// The matching of a search, alone: both texts of every row, upper-cased and matched.
double plainLoopSeconds(const CacheListModel &list, const QString &pattern, int *found)
{
    plat::RowMatcher matcher;
    matcher.compile(pattern);
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (matcher.matches(list.textView(row, CacheListModel::InternetAddress), true)
            || matcher.matches(list.textView(row, CacheListModel::Name), true))
            ++n;
    }
    *found = n;
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double findSeconds(frmFind &find, const QString &text)
{
    find.txtSearchString()->setText(text);
    QElapsedTimer timer;
    timer.start();
    find.cmdFind()->click();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Posts a click on Stop after `delay` and returns how long after the click
// the search ended, in milliseconds.
double stopLatencyMs(frmFind &find, const QString &text, std::chrono::milliseconds delay, int *rowsFound)
{
    find.txtSearchString()->setText(text);
    QPushButton *stop = find.cmdStop();
    const QPointF centre = QRectF(stop->rect()).center();
    // Made here: an event made on another thread would create the pointing
    // device there. Posting hands them over to the event queue.
    auto *press = new QMouseEvent(
        QEvent::MouseButtonPress, centre, stop->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    auto *release = new QMouseEvent(
        QEvent::MouseButtonRelease, centre, stop->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    std::atomic<Clock::rep> clickedAt { 0 };
    std::thread clicker([&] {
        std::this_thread::sleep_for(delay);
        clickedAt = Clock::now().time_since_epoch().count();
        QCoreApplication::postEvent(stop, press);
        QCoreApplication::postEvent(stop, release);
    });
    find.cmdFind()->click();
    const Clock::rep endedAt = Clock::now().time_since_epoch().count();
    clicker.join();
    *rowsFound = find.results()->rowCount();
    return static_cast<double>(Clock::duration(endedAt - clickedAt.load()).count()) * Clock::period::num
        / Clock::period::den * 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    frmMain main;
    fillMainList(*main.cacheList());
    main.show();
    frmFind find(main.Nimbrel1(), &main);
    find.setCacheLVW(main.lvwCache());
    find.show();
    QCoreApplication::processEvents();

    // Both measured several times, alternating, and the best of each taken.
    double plain = 1e9;
    double search = 1e9;
    int plainFound = 0;
    for (int run = 0; run < kRuns; ++run) {
        plain = std::min(plain, plainLoopSeconds(*main.cacheList(), QStringLiteral("*CDN*"), &plainFound));
        search = std::min(search, findSeconds(find, QStringLiteral("cdn")));
    }
    const int searchFound = find.results()->rowCount();
    std::printf("# %d rows, %d found by the plain loop, %d by the Find window\n", kRows, plainFound, searchFound);
    std::printf("# plain loop %.1f ms, Find window %.1f ms\n", plain * 1e3, search * 1e3);

    // What one event turn costs with nothing waiting, for the record.
    QElapsedTimer turnTimer;
    turnTimer.start();
    constexpr int kTurns = 100000;
    for (int i = 0; i < kTurns; ++i)
        QCoreApplication::processEvents();
    std::printf("# one idle event turn: %.0f ns\n", static_cast<double>(turnTimer.nsecsElapsed()) / kTurns);

    // Stop during a search that finds every row (the most rows to show at
    // each step) and during the cdn search; the worst time counts.
    double worstStop = 0;
    const struct {
        QString text;
        int all; // rows found by a search left to run to its end
    } stops[] = { { QString(), kRows }, { QStringLiteral("cdn"), searchFound } };
    for (const auto &stop : stops) {
        // Stopped early, half way and late in a search, when the results
        // list is small, middling and large. The machine may be shared, so
        // a search can end before a late click comes; that click is tried
        // again earlier rather than counted.
        double whole = 1e9;
        for (int run = 0; run < 2; ++run)
            whole = std::min(whole, findSeconds(find, stop.text));
        std::printf("# a whole search for \"%s\": %.1f ms\n", qPrintable(stop.text), whole * 1e3);
        for (double part : { 0.1, 0.5, 0.8 }) {
            for (int attempt = 0; attempt < 4; ++attempt, part /= 2) {
                int rowsFound = 0;
                const auto delay = std::chrono::milliseconds(static_cast<int>(whole * part * 1e3));
                const double ms = stopLatencyMs(find, stop.text, delay, &rowsFound);
                QCoreApplication::processEvents(); // nothing of this run is left for the next
                if (rowsFound >= stop.all) {
                    std::printf("# the search for \"%s\" ended before Stop was clicked; trying earlier\n",
                        qPrintable(stop.text));
                    continue;
                }
                std::printf("# stop during \"%s\": %.2f ms after the click, %d of %d rows found by then\n",
                    qPrintable(stop.text), ms, rowsFound, stop.all);
                worstStop = std::max(worstStop, ms);
                break;
            }
        }
    }

    std::printf("ratio find_search %.3f 2\n", search / plain);
    std::printf("ratio find_stop_ms %.3f 1\n", worstStop / 100.0);
    return 0;
}
