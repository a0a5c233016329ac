// Deleting rows of a browser that runs: the control changes nothing and says
// nothing, and after the reload the window tells how many entries are still
// there and why. A real Firefox profile on disk, held as a running Firefox
// holds it (a write lock on .parentlock from another process).

#include "cache_list_model.h"
#include "deletion_notice.h"
#include "frmFind.h"
#include "frmMain.h"
#include "report_list_view.h"
#include "simple_status_bar.h"

#include <api_walk.h>
#include <firefox_home.h>
#include <lock_holder.h>
#include <temp_home.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quillet::test_support;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::frmMain;
using quillet::viewer::notDeletedNotice;

namespace {

// A Firefox profile with three cookies and one visited page.
struct RunningFirefoxFixture {
    RunningFirefoxFixture()
    {
        {
            quillet::firefoxwriter::CookiesWriter cookies(home.profileDir());
            for (const char *name : { "a", "b", "c" })
                cookies.add({ name, "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
        }
        quillet::firefoxwriter::PlacesWriter places(home.profileDir());
        places.addVisit(places.addPlace("http://127.0.0.1:8080/page"), 1000);
        places.close();
    }
    FirefoxHome home;
    ScopedHome scoped { home.home() };
};

QAction *action(const QWidget &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name));
}

void selectAddresses(frmMain &window, const QStringList &addresses)
{
    for (int row = 0; row < window.cacheList()->rowCount(); ++row) {
        if (addresses.contains(window.cacheList()->text(row, CacheListModel::InternetAddress)))
            window.lvwCache()->selectionModel()->select(
                window.cacheList()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Answers the next Find window: finds `text`, selects every result, deletes and closes.
void deleteFoundOnce(const QString &text)
{
    QTimer::singleShot(0, [text] {
        auto *find = qobject_cast<frmFind *>(QApplication::activeModalWidget());
        if (find == nullptr) {
            QFAIL("the Find window is not the modal window");
            return;
        }
        find->txtSearchString()->setText(text);
        QTest::mouseClick(find->cmdFind(), Qt::LeftButton);
        action(*find, "mnuEditSelectAll")->trigger();
        action(*find, "mnuEditDelete")->trigger();
        action(*find, "mnuOptionsClose")->trigger();
    });
}

} // namespace

class DeletionNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void noticeTexts()
    {
        QCOMPARE(notDeletedNotice(0), QString());
        QCOMPARE(notDeletedNotice(1),
            QStringLiteral("1 entry was not deleted: the program that holds it (a running browser) must be "
                           "closed first."));
        QCOMPARE(notDeletedNotice(3),
            QStringLiteral("3 entries were not deleted: the program that holds them (a running browser) must "
                           "be closed first."));
    }

    void mainWindowSaysWhatTheRunningBrowserKept()
    {
        RunningFirefoxFixture f;
        frmMain window;
        window.show();
        window.GetCache();
        QCOMPARE(window.cacheList()->rowCount(), 4);
        {
            LockHolder firefox(f.home.profileDir() + "/.parentlock");
            selectAddresses(window, { QStringLiteral("Cookie:a@127.0.0.1/"), QStringLiteral("Cookie:b@127.0.0.1/") });
            action(window, "mnuFileDeleteCache")->trigger();
            QCOMPARE(window.cacheList()->rowCount(), 4);
            QCOMPARE(window.StatusBar()->simpleText(), QStringLiteral("4 cached items. ") + notDeletedNotice(2));
        }
        // Firefox has closed: the same command deletes, and no notice follows.
        selectAddresses(window, { QStringLiteral("Cookie:a@127.0.0.1/") });
        action(window, "mnuFileDeleteCache")->trigger();
        QCOMPARE(window.cacheList()->rowCount(), 3);
        QCOMPARE(window.StatusBar()->simpleText(), QStringLiteral("3 cached items"));
    }

    void findWindowDeletionsAreReportedAfterItsReload()
    {
        RunningFirefoxFixture f;
        frmMain window;
        window.show();
        window.GetCache();
        {
            LockHolder firefox(f.home.profileDir() + "/.parentlock");
            deleteFoundOnce(QStringLiteral("Cookie:"));
            window.FindFiles();
            QCOMPARE(window.cacheList()->rowCount(), 4);
            QCOMPARE(window.StatusBar()->simpleText(), QStringLiteral("4 cached items. ") + notDeletedNotice(3));
        }
        deleteFoundOnce(QStringLiteral("Visited:"));
        window.FindFiles();
        QCOMPARE(window.cacheList()->rowCount(), 3);
        QCOMPARE(window.StatusBar()->simpleText(), QStringLiteral("3 cached items"));
    }

    void findWindowKeepsRefusedRowsForAnotherTry()
    {
        RunningFirefoxFixture f;
        frmMain window;
        window.show();
        window.GetCache();
        QTimer::singleShot(0, [&] {
            auto *find = qobject_cast<frmFind *>(QApplication::activeModalWidget());
            if (find == nullptr) {
                QFAIL("the Find window is not the modal window");
                return;
            }
            const auto selectedRows = [find] { return find->lvwResults()->selectionModel()->selectedRows().size(); };
            find->txtSearchString()->setText(QStringLiteral("Cookie:"));
            QTest::mouseClick(find->cmdFind(), Qt::LeftButton);
            action(*find, "mnuEditSelectAll")->trigger();
            {
                // The browser runs: its rows stay listed and selected, and the window says why.
                LockHolder firefox(f.home.profileDir() + "/.parentlock");
                action(*find, "mnuEditDelete")->trigger();
                QCOMPARE(find->results()->rowCount(), 3);
                QCOMPARE(selectedRows(), qsizetype { 3 });
                QCOMPARE(find->StatusBar()->simpleText(), notDeletedNotice(3));
            }
            // Closed: the same rows, deleted again, go.
            action(*find, "mnuEditDelete")->trigger();
            QCOMPARE(find->results()->rowCount(), 0);
            action(*find, "mnuOptionsClose")->trigger();
        });
        window.FindFiles();
        // Each entry is told by its last answer: none is left to tell of.
        QCOMPARE(window.cacheList()->rowCount(), 1);
        QCOMPARE(window.StatusBar()->simpleText(), QStringLiteral("1 cached item"));
    }
};

QTEST_MAIN(DeletionNoticeTest)
#include "tst_deletion_notice.moc"
