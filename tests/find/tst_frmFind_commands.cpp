// The Find window's controls and commands: its layout and menus, deleting
// found entries, the select-all toggle, sorting, the resize rule, and
// FindFiles with its reload after the window closes.

#include "find_fixture.h"
#include "modal_driver.h"
#include "sort_arrow_header.h"
#include "twips.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using findtest::cookie;
using findtest::FindFixture;
using findtest::resultColumn;
using findtest::search;
using findtest::selectRows;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::frmMain;
using quillet::viewer::ReportList;
using quillet::viewer::SortArrowHeader;

namespace {

// Five rows "a.txt" ... "e.txt" at http://host/a ... http://host/e.
std::vector<findtest::CacheEntry> fiveRows()
{
    std::vector<findtest::CacheEntry> rows;
    for (char c = 'a'; c <= 'e'; ++c)
        rows.push_back(cookie(std::string(1, c) + ".txt", std::string("http://host/") + c));
    return rows;
}

// Finds an action by object name, not by caption. The result is null for an unknown name, and the
// tests other than windowControlsAndMenus() trigger it unchecked, so a renamed action must be
// renamed here as well.
QAction *action(const QWidget &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name));
}

// selectedRows() counts a row only when all its columns are selected, so a selection of single
// cells would not add to the number.
int selectedRowCount(const frmFind &find)
{
    return static_cast<int>(find.lvwResults()->selectionModel()->selectedRows().size());
}

// The cast gives null unless the results list uses a SortArrowHeader; the helpers below depend on
// it doing so.
SortArrowHeader *header(const frmFind &find)
{
    return qobject_cast<SortArrowHeader *>(find.lvwResults()->header());
}

// The header sections that show an arrow, as "section:image".
QStringList arrows(const frmFind &find)
{
    QStringList shown;
    for (int i = 0; i < header(find)->count(); ++i) {
        // A negative image number means the section has no arrow. Section 0 with image 1 is
        // reported as "0:1".
        if (header(find)->sectionImage(i) >= 0)
            shown << QStringLiteral("%1:%2").arg(i).arg(header(find)->sectionImage(i));
    }
    return shown;
}

// Clicks the middle of a section, away from the edges where a press would start resizing the
// column. The position is taken in viewport coordinates and the event goes to the viewport,
// because that is the widget which receives a header's mouse events.
void clickHeader(frmFind &find, int section)
{
    SortArrowHeader *h = header(find);
    const QPoint middle(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, middle);
}

} // namespace

// Each test builds its own store and windows, so no state passes between them; resizeRule() needs
// neither. The tests of single commands use FindFixture, where the Find window has no modal loop
// and can be driven line by line. The last three tests open it through the main window, which
// blocks until the window closes, so their steps run inside a ModalDriver action.
class FindCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void windowControlsAndMenus();
    void deleteWalk_data();
    void deleteWalk();
    void deleteKeyAndSelectAllThenDelete();
    void selectAllToggles();
    void headerClicksSortTheResults();
    void commandsDuringASearchSeeTheRowsFoundSoFar();
    void resizeRule_data();
    void resizeRule();
    void closingAfterADeletionReloadsTheMainList();
    void closingWithoutADeletionDoesNotReload_data();
    void closingWithoutADeletionDoesNotReload();
    void everyOpeningStartsAfresh();
};

void FindCommandsTest::windowControlsAndMenus()
{
    FindFixture fixture(fiveRows());
    frmFind &find = *fixture.find;
    QCOMPARE(find.objectName(), QStringLiteral("frmFind"));
    QCOMPARE(find.windowTitle(), QStringLiteral("Find files"));
    // The mask strips the hint bits and leaves the window type alone; the hints are checked
    // separately below.
    QCOMPARE(find.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(!(find.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(find.windowFlags() & Qt::WindowCloseButtonHint);

    const struct {
        const char *name;
        const char *text;
    } captions[] = { { "Label1", "Find files &named:" }, { "chkMatchWholeString", "&Match whole string:" },
        { "chkCaseSensitive", "&Case sensitive:" }, { "cmdFind", "Find" }, { "cmdStop", "Stop" } };
    for (const auto &caption : captions) {
        auto *widget = find.findChild<QWidget *>(QString::fromLatin1(caption.name));
        QVERIFY2(widget != nullptr, caption.name);
        // Reading the "text" property serves labels, check boxes and buttons alike, without a cast
        // for each class.
        QCOMPARE(widget->property("text").toString(), QString::fromLatin1(caption.text));
    }
    QVERIFY(find.findChild<QGroupBox *>(QStringLiteral("Frame1"))->title().isEmpty());
    QCOMPARE(find.findChild<QLabel *>(QStringLiteral("Label1"))->buddy(), find.txtSearchString());
    QVERIFY(find.txtSearchString()->text().isEmpty());
    for (QCheckBox *box : { find.chkMatchWholeString(), find.chkCaseSensitive() }) {
        QVERIFY(!box->isChecked());
        QCOMPARE(box->layoutDirection(), Qt::RightToLeft); // the box right of the caption
    }
    QVERIFY(find.cmdFind()->isDefault());
    QVERIFY(find.StatusBar()->simpleText().isEmpty());

    // The results list: seven columns of 1440 twips, several rows selectable.
    ReportList *list = find.lvwResults();
    QCOMPARE(list->objectName(), QStringLiteral("lvwResults"));
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(list->header()->sectionsClickable());
    QStringList captionsShown;
    for (int c = 0; c < list->model()->columnCount(); ++c) {
        captionsShown << list->model()->headerData(c, Qt::Horizontal).toString();
        // 1440 twips are one inch. Converting through the window keeps the expected width right at
        // any screen resolution.
        QCOMPARE(list->header()->sectionSize(c), quillet::viewer::twipsToPixelsX(find, 1440));
    }
    QCOMPARE(captionsShown,
        QStringList(
            { "Name", "Internet Address", "Size", "Expires", "Last Modified", "Last Accessed", "Last Checked" }));
    QCOMPARE(header(find)->imageList(), find.imlUpDown());
    QCOMPARE(find.imlUpDown()->count(), 2);
    // The two arrow images are loaded, but no section shows one until a header is clicked.
    QVERIFY(arrows(find).isEmpty());

    // Tab order, from the text box, which has the focus when the window opens.
    QCOMPARE(find.focusWidget(), find.txtSearchString());
    const QList<QWidget *> order = { find.txtSearchString(), find.chkMatchWholeString(), find.chkCaseSensitive(),
        find.cmdFind(), find.cmdStop(), find.lvwResults() };
    QList<QWidget *> seen;
    // The focus chain is a ring that also holds other widgets, which are skipped. The text box is
    // in `order`, so each full turn adds it again: if one of the six were missing from the chain,
    // the loop would still end and the comparison would fail.
    for (QWidget *w = find.txtSearchString(); seen.size() < order.size(); w = w->nextInFocusChain()) {
        if (order.contains(w))
            seen << w;
    }
    QCOMPARE(seen, order);

    // Menus: captions, names and shortcuts.
    QStringList titles;
    // The "Edit" menu keeps the object name mnuDelete, so name and caption are compared as a pair.
    for (QAction *menu : find.menuBar()->actions())
        titles << menu->menu()->objectName() + '=' + menu->text();
    QCOMPARE(titles, QStringList({ "mnuOptions=&Options", "mnuDelete=&Edit" }));
    const struct {
        const char *name;
        const char *caption;
        // An empty key sequence stands for an entry without a shortcut.
        QKeySequence shortcut;
    } entries[] = { { "mnuOptionsSaveAs", "&Save Cache As...", {} }, { "mnuOptionsClose", "&Close", {} },
        { "mnuEditDelete", "&Delete Selected Cache", QKeySequence(Qt::Key_Delete) },
        { "mnuEditSelectAll", "&Select All", QKeySequence(Qt::CTRL | Qt::Key_A) } };
    for (const auto &entry : entries) {
        QAction *a = action(find, entry.name);
        QVERIFY2(a != nullptr, entry.name);
        QCOMPARE(a->text(), QString::fromLatin1(entry.caption));
        QCOMPARE(a->shortcut(), entry.shortcut);
        QVERIFY(a->isEnabled());
    }
    QVERIFY(action(find, "mnuOptionsSep1")->isSeparator());
}

void FindCommandsTest::deleteWalk_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QStringList>("deleted");
    QTest::newRow("none selected") << QList<int> {} << QStringList { "a.txt", "b.txt", "c.txt", "d.txt", "e.txt" }
                                   << QStringList {};
    // Deleting "a" moves "c" from row 2 to row 1. A walk that kept to the old row numbers would
    // delete "d" instead.
    QTest::newRow("first and third") << QList<int> { 0, 2 } << QStringList { "b.txt", "d.txt", "e.txt" }
                                     << QStringList { "http://host/a", "http://host/c" };
    QTest::newRow("last row") << QList<int> { 4 } << QStringList { "a.txt", "b.txt", "c.txt", "d.txt" }
                              << QStringList { "http://host/e" };
    // Once "b" is gone, "c" takes its place at row 1. A walk that stepped on after each deletion
    // would pass over it.
    QTest::newRow("adjacent run and one more") << QList<int> { 1, 2, 4 } << QStringList { "a.txt", "d.txt" }
                                               << QStringList { "http://host/b", "http://host/c", "http://host/e" };
}

void FindCommandsTest::deleteWalk()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, deleted);
    FindFixture fixture(fiveRows());
    frmFind &find = *fixture.find;
    // An empty search text finds every entry, so row numbers in the results match the order of
    // fiveRows().
    search(find, QString());
    // selectRows() adds to the selection, so the rows pile up over the loop.
    for (const int row : selected)
        selectRows(find, { row });

    action(find, "mnuEditDelete")->trigger();
    QCOMPARE(resultColumn(find, CacheListModel::Name), remaining);
    QStringList urls;
    // The source records the address on each delete request, in the order of the calls, so this
    // checks the order as well as the set.
    for (const std::string &url : fixture.store.source->deleted)
        urls << QString::fromStdString(url);
    QCOMPARE(urls, deleted);
    // The window becomes dirty only through a real deletion; the row with nothing selected must
    // leave it false.
    QCOMPARE(find.Dirty(), !deleted.isEmpty());
    // The status text and the main list are left for the reload after closing.
    QCOMPARE(find.StatusBar()->simpleText(), QStringLiteral("5 items found"));
    QCOMPARE(fixture.main.cacheList()->rowCount(), 5);
}

void FindCommandsTest::deleteKeyAndSelectAllThenDelete()
{
    FindFixture fixture(fiveRows());
    frmFind &find = *fixture.find;
    find.activateWindow();
    // Shortcuts are matched against the active window, so the Del and Ctrl+A keys sent below need
    // this window to be active first.
    QVERIFY(QTest::qWaitForWindowActive(&find));

    // The only row found, selected and deleted with the Del key.
    search(find, QStringLiteral("host/b"));
    selectRows(find, { 0 });
    find.lvwResults()->setFocus();
    QTest::keyClick(find.lvwResults(), Qt::Key_Delete);
    QCOMPARE(find.results()->rowCount(), 0);
    QVERIFY(find.Dirty());
    QCOMPARE(fixture.store.source->deleted, std::vector<std::string> { "http://host/b" });

    // Select All (Ctrl+A), then Delete: the list ends empty, deletions in
    // display order. The main list is reloaded only after closing, so the
    // deleted row is still found; no store lists its entry any more, so
    // none is asked to delete it again.
    search(find, QString());
    // The first click sorts ascending and the second turns the order round, so the rows stand as
    // "e" to "a" and the deletions can be told from store order.
    clickHeader(find, 0);
    clickHeader(find, 0); // descending
    QTest::keyClick(find.lvwResults(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRowCount(find), 5);
    QTest::keyClick(find.lvwResults(), Qt::Key_Delete);
    QCOMPARE(find.results()->rowCount(), 0);
    QCOMPARE(fixture.store.source->deleted,
        (std::vector<std::string> {
            "http://host/b", "http://host/e", "http://host/d", "http://host/c", "http://host/a" }));
}

void FindCommandsTest::selectAllToggles()
{
    FindFixture fixture(fiveRows());
    frmFind &find = *fixture.find;
    QAction *selectAll = action(find, "mnuEditSelectAll");

    // On an empty list it flips the toggle and focuses the list, nothing more.
    find.txtSearchString()->setFocus();
    selectAll->trigger();
    QCOMPARE(find.focusWidget(), find.lvwResults());

    search(find, QString());
    // The toggle is now True, so this one clears; the next one selects all.
    selectAll->trigger();
    QCOMPARE(selectedRowCount(find), 0);
    // The spy is attached after the clearing step, so it counts only the change made by the next
    // trigger. Selecting row by row would give five signals instead of one.
    QSignalSpy changes(find.lvwResults()->selectionModel(), &QItemSelectionModel::selectionChanged);
    selectAll->trigger();
    QCOMPARE(selectedRowCount(find), 5);
    QCOMPARE(changes.count(), 1); // one selection change for every row

    // A row deselected by hand is not looked at: the next one clears all.
    find.lvwResults()->selectionModel()->select(
        find.results()->index(2, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    selectAll->trigger();
    QCOMPARE(selectedRowCount(find), 0);
    // The same rule the other way round: the last command cleared, so the next one selects all,
    // although a row is already selected by hand.
    selectRows(find, { 3 });
    selectAll->trigger();
    QCOMPARE(selectedRowCount(find), 5);
}

void FindCommandsTest::headerClicksSortTheResults()
{
    // Store order, name order, address order and size order all differ here, so a sort by the
    // wrong column gives a wrong list of names.
    FindFixture fixture({ cookie("b.txt", "http://host/2", 9), cookie("c.txt", "http://host/1", 100),
        cookie("a.txt", "http://host/3", 10) });
    frmFind &find = *fixture.find;
    search(find, QString());
    QCOMPARE(resultColumn(find, CacheListModel::Name), QStringList({ "b.txt", "c.txt", "a.txt" }));

    const struct {
        int section;
        QStringList names;
        QString arrow;
    } clicks[] = {
        { 0, { "a.txt", "b.txt", "c.txt" }, "0:0" }, { 0, { "c.txt", "b.txt", "a.txt" }, "0:1" },
        { 2, { "a.txt", "c.txt", "b.txt" }, "2:0" }, // sizes as text: "10" < "100" < "9"
        { 1, { "c.txt", "b.txt", "a.txt" }, "1:0" }, // a new column sorts ascending again
    };
    for (const auto &click : clicks) {
        clickHeader(find, click.section);
        QCOMPARE(resultColumn(find, CacheListModel::Name), click.names);
        // Image 0 marks ascending and image 1 descending. The list holds one entry, so the arrow
        // of the column sorted before must be gone.
        QCOMPARE(arrows(find), QStringList { click.arrow });
    }
    // The main list is not touched.
    QCOMPARE(fixture.main.cacheList()->text(0, CacheListModel::Name), QStringLiteral("b.txt"));
    // A new search keeps the order chosen.
    search(find, QStringLiteral("host/[12]"));
    // The pattern matches the addresses ending in 1 and 2. Store order would give "b.txt" first;
    // the ascending address order from the last click puts "c.txt" first.
    QCOMPARE(resultColumn(find, CacheListModel::Name), QStringList({ "c.txt", "b.txt" }));
}

void FindCommandsTest::commandsDuringASearchSeeTheRowsFoundSoFar()
{
    std::vector<findtest::CacheEntry> rows;
    // The list has to be long enough for the search to be still running when the 20 ms timer below
    // fires.
    for (int i = 0; i < 100000; ++i)
        rows.push_back(cookie("f" + std::to_string(i), "http://h/" + std::to_string(i)));
    FindFixture fixture(rows);
    frmFind &find = *fixture.find;
    int shownWhenSelecting = -1;
    // search() returns only when the search has ended, so the command is queued beforehand and
    // runs from the events handled during the search. If it never ran in that time, the count
    // would stay at -1 and the check below would fail.
    QTimer::singleShot(20, &find, [&] {
        action(find, "mnuEditSelectAll")->trigger();
        shownWhenSelecting = find.results()->rowCount();
    });
    search(find, QString());
    QCOMPARE(find.results()->rowCount(), 100000);
    // Rows found before the command were shown to it and selected.
    QVERIFY(shownWhenSelecting > 0);
    // Rows added after the command stay unselected, so the selection is as large as the list was
    // at that moment, not 100000.
    QCOMPARE(selectedRowCount(find), shownWhenSelecting);
}

void FindCommandsTest::resizeRule_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QSize>("list");
    // Sizes are in twips. The list gets the outer width less 100 and the outer height less 2000:
    // 6030 - 100 = 5930 and 5100 - 2000 = 3100.
    QTest::newRow("designed size") << QSize(6030, 5100) << QSize(5930, 3100);
    QTest::newRow("exact offsets") << QSize(100, 2000) << QSize(0, 0);
    QTest::newRow("below the offsets") << QSize(99, 1999) << QSize(0, 0);
    // Each direction stops at zero by itself: the width is still 5000 - 100 = 4900, while 1500 -
    // 2000 gives 0 and not a negative height.
    QTest::newRow("low, but wide") << QSize(5000, 1500) << QSize(4900, 0);
}

void FindCommandsTest::resizeRule()
{
    QFETCH(QSize, outer);
    QFETCH(QSize, list);
    // The rule is a static function of two numbers, so it is tested without opening a window.
    QCOMPARE(frmFind::lvwResultsExtent(outer.width(), outer.height()), list);
}

void FindCommandsTest::closingAfterADeletionReloadsTheMainList()
{
    // The store must be installed before GetCache() lists it. Declared first, it is also destroyed
    // last, after the main window.
    findtest::Store store(fiveRows());
    frmMain main;
    main.GetCache();
    main.show();
    QString statusAtReload;
    // Set only after the first listing, so the text it catches is the one shown while the reload
    // runs.
    store.source->onListing = [&] { statusAtReload = main.StatusBar()->simpleText(); };

    bool dirtyBeforeClose = false;
    // The driver must be waiting before the command is triggered, since the trigger doesn't return
    // until the window has closed. A failed check in the action leaves only the action; the driver
    // then rejects the window and the test goes on to its end.
    ModalDriver<frmFind> driver([&](frmFind &find) {
        QCOMPARE(find.parentWidget(), &main);
        QVERIFY(find.isModal());
        search(find, QStringLiteral("host/b"));
        selectRows(find, { 0 });
        action(find, "mnuEditDelete")->trigger();
        // Copied out because the Find window no longer exists once the command returns.
        dirtyBeforeClose = find.Dirty();
        action(find, "mnuOptionsClose")->trigger();
    });
    action(main, "mnuEditFindFiles")->trigger();
    QCOMPARE(driver.seen(), 1);
    QVERIFY(dirtyBeforeClose);

    // The source notes the pointer shape at each listing, so the size of this list is the number
    // of listings.
    QCOMPARE(store.source->pointerAtListing.size(), std::size_t { 2 }); // start, then the reload
    QCOMPARE(store.source->pointerAtListing.back(), Qt::BusyCursor);
    QCOMPARE(statusAtReload, QStringLiteral("Retrieving cache..."));
    QCOMPARE(main.StatusBar()->simpleText(), QStringLiteral("4 cached items"));
    QCOMPARE(main.cacheList()->rowCount(), 4);
    // The busy pointer must be taken off again after the reload.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(main.findChildren<frmFind *>().isEmpty()); // released
}

void FindCommandsTest::closingWithoutADeletionDoesNotReload_data()
{
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("Close command") << false;
    QTest::newRow("close box") << true;
}

void FindCommandsTest::closingWithoutADeletionDoesNotReload()
{
    QFETCH(bool, byCloseBox);
    findtest::Store store(fiveRows());
    frmMain main;
    main.GetCache();
    main.show();
    // A marker text: a reload would replace it with its own status messages.
    main.StatusBar()->setSimpleText(QStringLiteral("kept"));

    ModalDriver<frmFind> driver([&](frmFind &find) {
        search(find, QString());
        // The command runs with nothing selected, which must not count as a deletion and so must
        // not cause a reload.
        action(find, "mnuEditDelete")->trigger(); // nothing selected
        QVERIFY(!find.Dirty());
        if (byCloseBox)
            find.close();
        else
            action(find, "mnuOptionsClose")->trigger();
    });
    main.FindFiles();
    QCOMPARE(driver.seen(), 1);
    // The single listing is the one made by GetCache() above.
    QCOMPARE(store.source->pointerAtListing.size(), std::size_t { 1 });
    QCOMPARE(main.StatusBar()->simpleText(), QStringLiteral("kept"));
    QVERIFY(store.source->deleted.empty());
}

void FindCommandsTest::everyOpeningStartsAfresh()
{
    findtest::Store store(fiveRows());
    frmMain main;
    main.GetCache();
    main.show();

    // Leaves behind everything that could leak into the next window: results, a sorted column and
    // the select-all toggle switched on.
    ModalDriver<frmFind> first([&](frmFind &find) {
        search(find, QString());
        clickHeader(find, 0);
        action(find, "mnuEditSelectAll")->trigger();
        QCOMPARE(selectedRowCount(find), 5);
        find.close();
    });
    main.FindFiles();
    QCOMPARE(first.seen(), 1);

    // The first driver stopped its timer after answering one window, so it doesn't compete for
    // this one.
    ModalDriver<frmFind> second([&](frmFind &find) {
        QCOMPARE(find.results()->rowCount(), 0);
        QVERIFY(!find.Dirty());
        QVERIFY(find.StatusBar()->simpleText().isEmpty());
        // Column 0 is the starting value although no arrow is shown, and a first click on that
        // same column must still sort ascending, as checked below.
        QCOMPARE(find.sortState().SortColumn, std::int16_t { 0 });
        QVERIFY(arrows(find).isEmpty());
        search(find, QString());
        QCOMPARE(
            resultColumn(find, CacheListModel::Name), QStringList({ "a.txt", "b.txt", "c.txt", "d.txt", "e.txt" }));
        // If the toggle had been kept from the first window, this command would clear the
        // selection instead.
        action(find, "mnuEditSelectAll")->trigger(); // selects again
        QCOMPARE(selectedRowCount(find), 5);
        // A first click on a header sorts ascending.
        clickHeader(find, 0);
        QCOMPARE(arrows(find), QStringList { "0:0" });
        // The results list takes the outer size less the offsets; too low a window gives it no height.
        const QSize outer = find.frameGeometry().size();
        // The rule works in twips, so the outer size in pixels is converted for the call and the
        // result converted back for the comparison.
        const QSize expected = frmFind::lvwResultsExtent(quillet::viewer::pixelsToTwipsX(find, outer.width()),
            quillet::viewer::pixelsToTwipsY(find, outer.height()));
        QCOMPARE(find.lvwResults()->height(), quillet::viewer::twipsToPixelsY(find, expected.height()));
        QVERIFY(find.lvwResults()->height() > 0);
        // 60 pixels is far less than the 2000 twips taken off the height, which are about 133
        // pixels at 96 dots per inch.
        find.resize(find.width(), 60);
        // The new size may reach the layout only after further events, so the check is repeated
        // until it holds or times out.
        QTRY_COMPARE(find.lvwResults()->height(), 0);
        // Only the height gives way; the top of the list stays where it was.
        QCOMPARE(find.lvwResults()->y(), quillet::viewer::twipsToPixelsY(find, 1080));
        find.close();
    });
    main.FindFiles();
    QCOMPARE(second.seen(), 1);
}

QTEST_MAIN(FindCommandsTest)
#include "tst_frmFind_commands.moc"
