// A long deletion through the real windows and the real control, over a
// generated Chromium profile: while it runs the window lives (timers fire, the
// list repaints), a progress window comes up over it and keeps the window's
// commands away, and its Cancel stops the deletion part-way. What was
// committed is gone from the files; the rows the deletion did not reach stay
// listed and their entries are still there. The deletion is held still at a
// gate between two of its transactions (deletion_gate.h), so the test sees it
// under way on any machine without timing anything.

#include "cache_list_model.h"
#include "frmFind.h"
#include "frmMain.h"
#include "report_list_view.h"
#include "simple_status_bar.h"

#include "deletion_gate.h"
#include "modal_driver.h"
#include "window_rows.h"
#include <sqlite_query.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <chromium_writer/profile_generator.h>
#include <urlcache/source/database_source.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

using namespace quillet::test_support;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::frmMain;

namespace {

// Where the gate holds the deletion: before the first transaction after this
// many rows were answered. A database deleted in transactions of many rows
// reaches it at the end of its first one.
constexpr std::size_t kPauseAt = 25;

// A Chromium profile of `historyRows` visited addresses (rows of the History
// database) and some cache entries and cookies, with every source of the home
// gated.
struct HistoryHome {
    explicit HistoryHome(std::uint64_t historyRows)
    {
        quillet::writer::ProfileOptions chromium;
        chromium.home = tree.root();
        chromium.cacheEntries = 10;
        chromium.cookies = 6;
        chromium.historyUrls = historyRows;
        profile = quillet::writer::generateChromiumProfile(chromium);
        scoped = std::make_unique<ScopedHome>(tree.root());
        previous = quillet::urlcache::installUrlCacheStore(std::make_shared<GatedStore>(gate));
    }
    ~HistoryHome() { quillet::urlcache::installUrlCacheStore(previous); }
    HistoryHome(const HistoryHome &) = delete;
    HistoryHome &operator=(const HistoryHome &) = delete;

    std::int64_t historyRows() const { return queryInt(profile.historyPath, "SELECT COUNT(*) FROM urls"); }
    // Everything but the History database.
    auto otherStores() const
    {
        return std::make_pair(
            treeDigest(profile.cacheDir), queryInt(profile.cookiesPath, "SELECT COUNT(*) FROM cookies"));
    }

    TempTree tree;
    quillet::writer::GeneratedProfile profile;
    std::shared_ptr<DeletionGate> gate = std::make_shared<DeletionGate>(kPauseAt);
    std::unique_ptr<ScopedHome> scoped;
    std::shared_ptr<quillet::urlcache::UrlCacheStore> previous;
};

// A click as the window system delivers it, so that a modal window holds it
// off the windows it blocks (a click sent to the widget itself would not be).
void clickAsTheUserDoes(QWidget *widget)
{
    QWidget *window = widget->window();
    QTest::mouseClick(
        window->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, widget->rect().center()));
}

// What a test saw of the window while the deletion stood at the gate.
struct SeenAtGate {
    bool gaveUp = false; // the deletion never reached the gate, or no progress window came
    bool painted = false; // the list painted itself
    bool commandHeldOff = false; // a click on one of the window's commands did nothing
    QString dialogName;
    int dialogMaximum = -1;
    QString dialogText;
};

// Every few milliseconds while a delete command runs: once the deletion waits
// at the gate, asks `list` for a repaint; once that came and the progress
// window is up, clicks `command`, clicks Cancel when `cancel` says so, and lets
// the deletion go on. That the timer fires at all shows the event loop turns.
class GateWatch : public QObject {
public:
    GateWatch(DeletionGate &gate, QWidget *list, QAbstractButton *command, bool cancel)
        : m_gate(gate)
        , m_list(list)
        , m_command(command)
        , m_cancel(cancel)
    {
        m_list->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, &GateWatch::look);
        m_timer.start(5);
    }
    ~GateWatch() override { m_gate.open(); }

    const SeenAtGate &seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_list && event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    // Looks 5 ms apart take at least 10 s, far more than the progress window
    // needs to come up: only a broken command leaves the deletion at the gate
    // that long, and it then goes on.
    static constexpr int kMostLooks = 2000;

    void look()
    {
        if (++m_looks > kMostLooks) {
            m_seen.gaveUp = true;
            letGo();
            return;
        }
        if (!m_gate.paused())
            return;
        if (m_paintsAtAsk < 0) {
            m_paintsAtAsk = m_paints;
            m_list->update();
            return;
        }
        auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (m_paints == m_paintsAtAsk || dialog == nullptr || !dialog->isVisible())
            return;
        m_seen.painted = true;
        m_seen.dialogName = dialog->objectName();
        m_seen.dialogMaximum = dialog->maximum();
        m_seen.dialogText = dialog->labelText();
        QSignalSpy clicks(m_command, &QAbstractButton::clicked);
        clickAsTheUserDoes(m_command);
        m_seen.commandHeldOff = clicks.isEmpty();
        if (m_cancel) {
            auto *cancel = dialog->findChild<QPushButton *>();
            if (cancel != nullptr)
                clickAsTheUserDoes(cancel);
        }
        letGo();
    }

    void letGo()
    {
        m_timer.stop();
        m_gate.open();
    }

    DeletionGate &m_gate;
    QWidget *m_list;
    QAbstractButton *m_command;
    const bool m_cancel;
    QTimer m_timer;
    SeenAtGate m_seen;
    int m_looks = 0;
    int m_paints = 0;
    int m_paintsAtAsk = -1;
};

// Selects the rows of the History database, in one change of the selection.
void selectHistory(frmMain &window, const std::string &historyPath)
{
    const CacheListModel &list = *window.cacheList();
    QItemSelection history;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.localPath(row) == QString::fromStdString(historyPath))
            history.select(list.index(row, 0), list.index(row, 0));
    }
    window.lvwCache()->selectionModel()->select(history, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList addresses(const CacheListModel &list)
{
    QStringList all;
    for (int row = 0; row < list.rowCount(); ++row)
        all << list.text(row, CacheListModel::InternetAddress);
    return all;
}

QString notReachedNotice(qsizetype rows)
{
    return QStringLiteral("%1 entries were not deleted: the deletion was cancelled before they were reached.")
        .arg(rows);
}

} // namespace

class LongDeletionTest : public QObject {
    Q_OBJECT

private slots:
    void windowLivesAndCancelStopsPartWay_data()
    {
        QTest::addColumn<bool>("fromFind");
        QTest::addColumn<bool>("cancel");
        // A database's rows go in transactions of a few thousand: cancelled
        // at the gate after the first, more than two of them are asked for.
        // One that runs to the end commits every row, so it has fewer.
        QTest::addColumn<int>("asked");
        constexpr int kManyRows = static_cast<int>(2 * quillet::urlcache::DatabaseSource::kBatchRows + 1000);
        QTest::newRow("main window, cancelled") << false << true << kManyRows;
        QTest::newRow("main window, to the end") << false << false << 300;
        QTest::newRow("Find window, cancelled") << true << true << kManyRows;
        QTest::newRow("Find window, to the end") << true << false << 300;
    }

    void windowLivesAndCancelStopsPartWay()
    {
        QFETCH(bool, fromFind);
        QFETCH(bool, cancel);
        QFETCH(int, asked);
        HistoryHome home(static_cast<std::uint64_t>(asked));
        frmMain window;
        window.show();
        listEveryKind(window);
        const int listedBefore = window.cacheList()->rowCount();
        QCOMPARE(home.historyRows(), std::int64_t { asked });
        const auto othersBefore = home.otherStores();

        SeenAtGate seen;
        if (!fromFind) {
            selectHistory(window, home.profile.historyPath);
            QCOMPARE(window.lvwCache()->selectionModel()->selectedRows().size(), asked);
            auto *getCache = qobject_cast<QAbstractButton *>(
                window.tlbMain()->widgetForAction(window.tlbMain()->findChild<QAction *>(QStringLiteral("get"))));
            QVERIFY(getCache != nullptr);
            GateWatch watch(*home.gate, window.lvwCache()->viewport(), getCache, cancel);
            action(window, "mnuFileDeleteCache")->trigger();
            seen = watch.seen();
        } else {
            ModalDriver<frmFind> driver([&](frmFind &find) {
                // "History", whole string, finds the rows of the History database by their Name.
                find.txtSearchString()->setText(QStringLiteral("History"));
                find.chkMatchWholeString()->setChecked(true);
                QTest::mouseClick(find.cmdFind(), Qt::LeftButton);
                QCOMPARE(find.results()->rowCount(), asked);
                action(find, "mnuEditSelectAll")->trigger();
                const QStringList found = addresses(*find.results());
                {
                    GateWatch watch(*home.gate, find.lvwResults()->viewport(), find.cmdFind(), cancel);
                    action(find, "mnuEditDelete")->trigger();
                    seen = watch.seen();
                }
                // The rows whose entries went are gone, in display order; the
                // others are listed and still selected, for another try.
                const qsizetype committed = cancel ? qsizetype(home.gate->answeredAtPause()) : asked;
                QCOMPARE(addresses(*find.results()), found.mid(committed));
                QCOMPARE(find.lvwResults()->selectionModel()->selectedRows().size(), asked - committed);
                QCOMPARE(find.StatusBar()->simpleText(),
                    cancel ? notReachedNotice(asked - committed) : QStringLiteral("%1 items found").arg(asked));
                action(find, "mnuOptionsClose")->trigger();
            });
            window.FindFiles();
            QCOMPARE(driver.seen(), 1);
        }

        // While the deletion stood still, the window painted and the progress
        // window was up over it, and no command of the window could be given.
        QVERIFY(!home.gate->deletedOnOwnThread());
        QVERIFY(!seen.gaveUp);
        QVERIFY(seen.painted);
        QVERIFY(seen.commandHeldOff);
        QCOMPARE(seen.dialogName, QStringLiteral("dlgDeleteProgress"));
        QCOMPARE(seen.dialogMaximum, asked);
        QVERIFY2(
            seen.dialogText.endsWith(QStringLiteral(" of ") + QLocale().toString(asked)), qPrintable(seen.dialogText));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // Cancelled, the rows answered before the gate are committed and the
        // rest are as they were; otherwise every row went.
        const int committed = cancel ? static_cast<int>(home.gate->answeredAtPause()) : asked;
        if (cancel)
            QVERIFY(committed >= int { kPauseAt } && committed < asked);
        QCOMPARE(home.historyRows(), std::int64_t { asked - committed });
        QCOMPARE(home.otherStores(), othersBefore);
        const int listedAfter = listedBefore - committed;
        QCOMPARE(window.cacheList()->rowCount(), listedAfter);
        const QString count = QStringLiteral("%1 cached items").arg(listedAfter);
        QCOMPARE(window.StatusBar()->simpleText(),
            cancel ? count + QStringLiteral(". ") + notReachedNotice(asked - committed) : count);

        // Read again from the files: the stores agree with the list.
        frmMain fresh;
        listEveryKind(fresh);
        QCOMPARE(rows(*fresh.cacheList()), rows(*window.cacheList()));
    }
};

QTEST_MAIN(LongDeletionTest)
#include "tst_long_deletion.moc"
