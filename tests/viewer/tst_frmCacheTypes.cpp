// The Cache Types dialog over the real control: what it shows, how every way
// of closing it applies the boxes, and the reload that follows.

#include "cache_list_model.h"
#include "frmCacheTypes.h"
#include "frmMain.h"
#include "viewer_fixture.h"

#include <quillet/nimbrel.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using quillet::test_support::FixtureStore;
using quillet::viewer::frmCacheTypes;
using quillet::viewer::frmMain;
namespace nimbrel = quillet::nimbrel;
namespace com = quillet::com;

namespace {

// Index order of the boxes.
constexpr com::DispId kProperties[]
    = { nimbrel::DISPID_Cookies, nimbrel::DISPID_EditedEntry, nimbrel::DISPID_OfflineEntry, nimbrel::DISPID_OnlineEntry,
          nimbrel::DISPID_SparseEntry, nimbrel::DISPID_StickyEntry, nimbrel::DISPID_VisitedHistory };

// The seven properties of the window's control, in box order.
QList<bool> properties(const frmMain &window)
{
    // Asks the control itself through Invoke, so the tests compare what was really stored and not
    // what the dialog displays. Any non-zero value counts as true, as COM's own true is -1 and not
    // 1.
    QList<bool> values;
    for (com::DispId id : kProperties) {
        com::Variant value;
        window.Nimbrel1()->Invoke(id, com::InvokeKind::PropertyGet, {}, &value);
        values << (value.boolValue() != 0);
    }
    return values;
}

QList<bool> boxes(const frmCacheTypes &dialog)
{
    QList<bool> checked;
    for (int i = 0; i < frmCacheTypes::kTypeCount; ++i)
        checked << (dialog.chkCacheType(i)->checkState() == Qt::Checked);
    return checked;
}

// Chooses Options > Set...; `act` runs on the dialog once it shows, and must close it.
void runDialog(frmMain &window, const std::function<void(frmCacheTypes &)> &act)
{
    // Queued first because the trigger below does not return while the modal dialog is open; the
    // callback then runs inside the dialog's event loop. When the trigger returns, the dialog is
    // closed and the reload is done, so callers can check the results straight away.
    QTimer::singleShot(0, &window, [act] {
        auto *dialog = qobject_cast<frmCacheTypes *>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            // QFAIL leaves just this lambda, not the test that called runDialog.
            QFAIL("the Cache Types dialog is not the modal window");
            return;
        }
        act(*dialog);
    });
    window.findChild<QAction *>(QStringLiteral("mnuOptionsSet"))->trigger();
}

// The mix makes the filter visible in the row count: three rows with all boxes set, since the
// plain entry is left out, one with Cookies cleared, and four with nothing selected.
std::vector<quillet::test_support::CacheEntry> fixture()
{
    return { quillet::test_support::cookieEntry("c1", "Cookie:me@one/"),
        quillet::test_support::cookieEntry("c2", "Cookie:me@two/"),
        quillet::test_support::historyEntry("h", "Visited: http://one/"),
        quillet::test_support::plainEntry("p", "http://one/p") };
}

const QList<bool> kAllSet { true, true, true, true, true, true, true };

// Stands in front of a control and counts the property writes that reach it.
class CountingDispatch final : public com::IDispatch {
public:
    // Borrows the control without taking a reference, so the control must outlive this object.
    explicit CountingDispatch(com::IDispatch *control)
        : m_control(control)
    {
    }
    // Offers no other interface, so a caller cannot get past the counter to the control. The out
    // pointer is cleared, as COM asks on failure.
    com::HResult QueryInterface(const com::Guid &, void **object) override
    {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // The object lives on the test's stack, so the reference count is a constant and Release must
    // not delete anything.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    com::HResult GetIDsOfNames(std::u16string_view name, com::DispId *id) override
    {
        return m_control->GetIDsOfNames(name, id);
    }
    // Reads are passed on uncounted. Writes are counted and still reach the control, so its state
    // changes as it would without this object in between.
    com::HResult Invoke(
        com::DispId id, com::InvokeKind kind, std::span<com::Variant> args, com::Variant *result) override
    {
        if (kind == com::InvokeKind::PropertyPut)
            ++writes;
        return m_control->Invoke(id, kind, args, result);
    }
    com::HResult GetDocumentation(com::DispId id, std::u16string *name, std::u16string *helpText) override
    {
        return m_control->GetDocumentation(id, name, helpText);
    }

    int writes = 0;

private:
    com::IDispatch *m_control;
};

} // namespace

class FrmCacheTypesTest : public QObject {
    Q_OBJECT

private slots:
    void layoutAndBinding()
    {
        FixtureStore store(fixture());
        frmMain window;
        frmCacheTypes dialog(window.Nimbrel1(), &window);
        // Created directly and not through the menu, so no modal loop is running and the dialog
        // can be examined in place.
        QCOMPARE(dialog.objectName(), QStringLiteral("frmCacheTypes"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Cache Types"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const QStringList captions { "Cookies", "Edited Entry", "Offline Entry", "Online Entry", "Sparse Entry",
            "Sticky Entry", "Visited History" };
        for (int i = 0; i < frmCacheTypes::kTypeCount; ++i) {
            QCOMPARE(dialog.chkCacheType(i)->text(), captions[i]);
            QCOMPARE(dialog.chkCacheType(i)->objectName(), QStringLiteral("chkCacheType"));
            // The seven boxes share one object name; the Index property is what tells them apart.
            QCOMPARE(dialog.chkCacheType(i)->property("Index").toInt(), i);
            if (i > 0) // top to bottom
                QVERIFY(dialog.chkCacheType(i)->y() > dialog.chkCacheType(i - 1)->y());
        }
        // The boxes mirror the control, which starts with each of the seven properties set.
        QCOMPARE(boxes(dialog), kAllSet);
        QCOMPARE(dialog.cmdOK()->text(), QStringLiteral("OK"));
        QVERIFY(dialog.cmdOK()->isDefault());

        dialog.show();
        // Keyboard focus is given only to an active window, so the tab order cannot be checked
        // before this.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.chkCacheType(0));
        // Tab must walk the boxes in index order, 0 to 6, and then reach OK.
        for (int i = 1; i < frmCacheTypes::kTypeCount; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dialog.chkCacheType(i));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.cmdOK());
    }

    void everyCloseAppliesAndReloads_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK button") << "ok";
        QTest::newRow("title bar close box") << "close box";
        QTest::newRow("Enter on a box") << "enter";
        QTest::newRow("Return on the OK button") << "return on ok";
    }
    void everyCloseAppliesAndReloads()
    {
        QFETCH(QString, how);
        FixtureStore store(fixture());
        frmMain window;
        window.GetCache();
        QCOMPARE(window.cacheList()->rowCount(), 3); // two cookies and the history row
        // GetCache has already listed once, so the reload is measured as a difference from here.
        const int listingsBefore = store.source->listings;

        bool shownAllSet = false;
        // What the boxes showed is stored and compared later: a failing check in here would return
        // before the dialog was closed, and the trigger would go on waiting. The Enter case uses
        // box 3, whose property must stay true, so the key has to close the dialog without
        // toggling the box.
        runDialog(window, [&](frmCacheTypes &dialog) {
            shownAllSet = boxes(dialog) == kAllSet;
            QTest::mouseClick(dialog.chkCacheType(0), Qt::LeftButton); // clears Cookies
            if (how == QLatin1String("ok"))
                QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
            else if (how == QLatin1String("close box"))
                dialog.close();
            else if (how == QLatin1String("enter"))
                QTest::keyClick(dialog.chkCacheType(3), Qt::Key_Enter);
            else
                QTest::keyClick(dialog.cmdOK(), Qt::Key_Return);
        });

        QVERIFY(shownAllSet);
        QCOMPARE(properties(window), (QList<bool> { false, true, true, true, true, true, true }));
        QCOMPARE(store.source->listings, listingsBefore + 1);
        // The busy pointer was in force while the last listing ran; the next check shows that it
        // was taken off again afterwards.
        QCOMPARE(store.source->pointerAtListing.back(), Qt::BusyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Clearing Cookies removes two of the three rows and leaves the history entry.
        QCOMPARE(window.cacheList()->rowCount(), 1);
        QCOMPARE(window.cacheList()->text(0, 1), QStringLiteral("Visited: http://one/"));
        QVERIFY(window.findChild<frmCacheTypes *>() == nullptr); // unloaded before the reload
    }

    void okWritesEachPropertyOnce()
    {
        FixtureStore store(fixture());
        frmMain window;
        // Declared between window and dialog, so destruction runs in the safe order: dialog,
        // counter, then the window that owns the control.
        CountingDispatch counting(window.Nimbrel1());
        frmCacheTypes dialog(&counting, &window);
        dialog.show();
        dialog.chkCacheType(0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        // Seven writes although one box changed: unchanged boxes are written too. OK also closes
        // the dialog, so applying once for the click and again for the close would give 14.
        QCOMPARE(counting.writes, frmCacheTypes::kTypeCount);
        QCOMPARE(properties(window).first(), false);
    }

    void escapeLeavesTheDialogOpen()
    {
        FixtureStore store(fixture());
        frmMain window;
        bool openAfterEscape = false;
        runDialog(window, [&](frmCacheTypes &dialog) {
            // Clears a box first, so the final comparison also shows that Escape does not undo the
            // edit.
            QTest::mouseClick(dialog.chkCacheType(6), Qt::LeftButton);
            QTest::keyClick(dialog.chkCacheType(6), Qt::Key_Escape);
            // Escape goes to a box and to the dialog itself, because a key can arrive by either
            // route.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            openAfterEscape = dialog.isVisible();
            // The dialog has to be closed by OK, otherwise runDialog would not return.
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        });
        QVERIFY(openAfterEscape);
        QCOMPARE(properties(window), (QList<bool> { true, true, true, true, true, true, false }));
    }

    void reopeningShowsTheChangedSelection()
    {
        FixtureStore store(fixture());
        frmMain window;
        // The first run closes by the close box and not by OK, so the second also proves that this
        // way of closing stored the change.
        runDialog(window, [](frmCacheTypes &dialog) {
            QTest::mouseClick(dialog.chkCacheType(2), Qt::LeftButton);
            dialog.close();
        });
        QList<bool> shown;
        runDialog(window, [&](frmCacheTypes &dialog) {
            shown = boxes(dialog);
            dialog.close();
        });
        QCOMPARE(shown, (QList<bool> { true, true, false, true, true, true, true }));
    }

    void closingWithoutChangesStillReloads()
    {
        FixtureStore store(fixture());
        frmMain window;
        runDialog(window, [](frmCacheTypes &dialog) { QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton); });
        QCOMPARE(properties(window), kAllSet);
        // No GetCache call comes first, so the single listing is the one caused by closing the
        // dialog.
        QCOMPARE(store.source->listings, 1);
        QCOMPARE(store.source->pointerAtListing.back(), Qt::BusyCursor);
    }

    void allClearedIsAccepted()
    {
        FixtureStore store(fixture());
        frmMain window;
        QWidget *otherModal = nullptr;
        runDialog(window, [&](frmCacheTypes &dialog) {
            for (int i = 0; i < frmCacheTypes::kTypeCount; ++i)
                dialog.chkCacheType(i)->setChecked(false);
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
            // Read after the click has closed this dialog, so a modal window found now would be a
            // different one, such as a warning.
            otherModal = QApplication::activeModalWidget();
        });
        QVERIFY(otherModal == nullptr); // no message
        QCOMPARE(properties(window), (QList<bool> { false, false, false, false, false, false, false }));
        // With nothing selected the control lists by its default filter, plain entries included.
        QCOMPARE(window.cacheList()->rowCount(), 4);
    }

    void greyBoxCountsAsCleared()
    {
        FixtureStore store(fixture());
        frmMain window;
        runDialog(window, [](frmCacheTypes &dialog) {
            dialog.chkCacheType(5)->setTristate(true);
            // The third state is neither set nor cleared; the expected list shows that it is
            // written as false.
            dialog.chkCacheType(5)->setCheckState(Qt::PartiallyChecked);
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        });
        QCOMPARE(properties(window), (QList<bool> { true, true, true, true, true, false, true }));
    }

    void aNewWindowStartsWithAllSelected()
    {
        FixtureStore store(fixture());
        {
            // The first window is destroyed at the end of this block while the store lives on, so
            // a selection that outlasted its window would show up in the second one.
            frmMain first;
            runDialog(first, [](frmCacheTypes &dialog) {
                for (int i = 0; i < frmCacheTypes::kTypeCount; ++i)
                    dialog.chkCacheType(i)->setChecked(false);
                dialog.close();
            });
        }
        frmMain restarted;
        QCOMPARE(properties(restarted), kAllSet);
    }
};

QTEST_MAIN(FrmCacheTypesTest)
#include "tst_frmCacheTypes.moc"
