// The main window with the real control over a fixture store: start-up,
// loading and the count, commands, deleting, Select All, sorting and the
// resize rule.

#include "basCache.h"
#include "cache_list_model.h"
#include "frmMain.h"
#include "report_list_view.h"
#include "simple_status_bar.h"
#include "sort_arrow_header.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

using quillet::test_support::FixtureStore;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmMain;
using quillet::viewer::ReportList;
using quillet::viewer::SortArrowHeader;

namespace {

// What the user reads at the bottom of the window; the tests compare it to follow both the
// progress text and the final count.
QString statusText(const frmMain &window)
{
    return window.StatusBar()->simpleText();
}

// Walks the rows in the order the model holds at the moment of the call, so the result changes
// after a header click. Without a sort it follows the store's order, which lets callers check
// contents and row order in one comparison.
QStringList column(const frmMain &window, int c)
{
    QStringList texts;
    for (int row = 0; row < window.cacheList()->rowCount(); ++row)
        texts << window.cacheList()->text(row, c);
    return texts;
}

// Finds an action by its object name anywhere below the window, and gives a null pointer if there
// is none.
QAction *action(const frmMain &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name));
}

// The comparison with the stored key is exact, including case. A test that rewrites a button's key
// must therefore look the button up first. Returns a null pointer when no button has the key.
QAction *toolbarButton(const frmMain &window, const QString &key)
{
    for (QAction *button : window.tlbMain()->actions()) {
        if (button->property("key").toString() == key)
            return button;
    }
    return nullptr;
}

// The cast yields null unless the list was given the arrow-drawing header, which the section
// images and clicks below depend on.
SortArrowHeader *header(const frmMain &window)
{
    return qobject_cast<SortArrowHeader *>(window.lvwCache()->header());
}

// The header sections that show an arrow, as "section:image".
QStringList arrows(const frmMain &window)
{
    QStringList shown;
    for (int i = 0; i < header(window)->count(); ++i) {
        // A negative image index means the section has no arrow. Image 0 stands for ascending and
        // 1 for descending, so a descending second column appears as "1:1".
        if (header(window)->sectionImage(i) >= 0)
            shown << QStringLiteral("%1:%2").arg(i).arg(header(window)->sectionImage(i));
    }
    return shown;
}

// Sends a real mouse click to the header instead of calling the sort, so the whole path from click
// to reordered rows and moved arrow is exercised. Section positions must be laid out already,
// which is why callers show the window first.
void clickHeader(frmMain &window, int section)
{
    SortArrowHeader *h = header(window);
    // Aims at the centre of the section because a press near an edge would grab the resize handle
    // instead. A section starting at x = 96 and 96 wide is clicked at x = 144.
    const QPoint middle(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, middle);
}

// Adds the rows to whatever is already selected, since the flags contain no Clear. Row numbers
// refer to the current display order. Every newly selected row causes its own change signal, so a
// signal spy has to be created after this call.
void selectRows(frmMain &window, std::initializer_list<int> rows)
{
    for (int row : rows)
        window.lvwCache()->selectionModel()->select(
            window.cacheList()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Counts a row only when it is selected across all its columns, which is how both selectRows and
// the Select All command are expected to leave it.
int selectedRowCount(const frmMain &window)
{
    return static_cast<int>(window.lvwCache()->selectionModel()->selectedRows().size());
}

// For tests that need keyboard focus, shortcuts or clicks at real positions. The caller owns the
// window and must have created its FixtureStore beforehand.
std::unique_ptr<frmMain> shownWindow()
{
    auto window = std::make_unique<frmMain>();
    window->show();
    window->activateWindow();
    // Focus and shortcuts work only in an active window. A timeout merely logs a warning, so a
    // later focus or key check may fail for this reason; look for the warning first.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the main window did not become active");
    return window;
}

} // namespace

// Qt Test runs each private slot as one test, or once per row when a slot of the same name ending
// in _data supplies a table. Tests that open a window here declare the FixtureStore before it, so
// the window finds the fixture when it is built and, as locals are destroyed in reverse order, is
// gone before the store.
class FrmMainTest : public QObject {
    Q_OBJECT

private slots:
    void controlIsCreated()
    {
        // An empty store is enough, because nothing is listed here; only the creation of the
        // control matters.
        FixtureStore store;
        frmMain window;
        QVERIFY2(window.hasControl(), "prjNimbrel.Nimbrel could not be created from the build folder");
    }

    void designNamesCaptionsAndShortcuts_data()
    {
        // The ampersand marking the menu mnemonic is part of the compared caption. An empty key
        // sequence is a requirement too: that action must have no shortcut.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("get cache") << "mnuFileGetCache"
                                   << "&Get Cache" << QKeySequence();
        QTest::newRow("delete cache") << "mnuFileDeleteCache"
                                      << "&Delete Cache" << QKeySequence(Qt::Key_Delete);
        QTest::newRow("close") << "mnuFileClose"
                               << "&Close" << QKeySequence();
        QTest::newRow("find files") << "mnuEditFindFiles"
                                    << "&Find Files..." << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("select all") << "mnuEditSelectAll"
                                    << "&Select All" << QKeySequence(Qt::CTRL | Qt::Key_A);
        QTest::newRow("cache types") << "mnuOptionsSet"
                                     << "&Set Retrieve/Delete Cache Types..." << QKeySequence(Qt::CTRL | Qt::Key_T);
        QTest::newRow("about") << "mnuHelpAbout"
                               << "&About Quillet..." << QKeySequence();
    }
    void designNamesCaptionsAndShortcuts()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        FixtureStore store;
        frmMain window;
        QAction *entry = window.findChild<QAction *>(name);
        // QVERIFY leaves the test on failure, so a missing action is reported here and never
        // dereferenced below.
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->text(), caption);
        QCOMPARE(entry->shortcut(), shortcut);
    }

    void windowParts()
    {
        FixtureStore store;
        frmMain window;
        QCOMPARE(window.objectName(), QStringLiteral("frmMain"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillet"));
        QVERIFY(!window.windowIcon().isNull());
        // Searching for plain QObject accepts widgets and non-visual parts alike. The name doubles
        // as the failure message, so the missing part can be told from the log.
        for (const char *name : { "lvwCache", "tlbMain", "StatusBar", "imlIcons", "imgUpDown" })
            QVERIFY2(window.findChild<QObject *>(QString::fromLatin1(name)) != nullptr, name);
        const QStringList menus { "mnuFile", "mnuEdit", "mnuOptions", "mnuHelp" };
        const QStringList titles { "&File", "&Edit", "&Options", "&Help" };
        for (int i = 0; i < menus.size(); ++i)
            QCOMPARE(window.findChild<QMenu *>(menus[i])->title(), titles[i]);
        QAction *separator = action(window, "mnuFileSep1");
        QVERIFY(separator != nullptr && separator->isSeparator());

        // Toolbar: get, delete, a separator, find; pictures from imlIcons by key.
        const QList<QAction *> buttons = window.tlbMain()->actions();
        // The size is checked before any indexing, since a mismatch ends the test here.
        QCOMPARE(buttons.size(), 4);
        QCOMPARE(buttons[0]->property("key").toString(), QStringLiteral("get"));
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("Get Cache"));
        QCOMPARE(buttons[1]->property("key").toString(), QStringLiteral("delete"));
        QCOMPARE(buttons[1]->toolTip(), QStringLiteral("Delete Cache"));
        QVERIFY(buttons[2]->isSeparator());
        QCOMPARE(buttons[3]->property("key").toString(), QStringLiteral("find"));
        QCOMPARE(buttons[3]->toolTip(), QStringLiteral("Find"));
        // Index 2 is the separator, which needs no picture.
        for (int i : { 0, 1, 3 }) {
            QVERIFY(!buttons[i]->icon().isNull());
            // Either condition keeps captions off the toolbar: a button has no text, or the
            // toolbar style hides it.
            QVERIFY(buttons[i]->text().isEmpty() || window.tlbMain()->toolButtonStyle() == Qt::ToolButtonIconOnly);
        }

        // The list: seven left-aligned columns, several rows selectable, uniform rows.
        ReportList *list = window.lvwCache();
        QCOMPARE(list->model()->columnCount(), 7);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(list->header()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(list->header()->sectionsClickable());
        // A twip is 1/1440 inch, so 1440 twips make 96 pixels only at 96 dots per inch. At other
        // resolutions just this width check is left out and the rest of the test still counts.
        if (window.logicalDpiX() == 96) {
            for (int c = 0; c < 7; ++c)
                QCOMPARE(list->header()->sectionSize(c), 96); // 1440 twips
        }
    }

    // The singular form belongs to exactly one entry; zero takes the plural like two does.
    void countText_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << "0 cached items";
        QTest::newRow("one") << 1 << "1 cached item";
        QTest::newRow("two") << 2 << "2 cached items";
    }
    void countText()
    {
        QFETCH(int, entries);
        QFETCH(QString, expected);
        std::vector<quillet::test_support::CacheEntry> fixture;
        for (int i = 0; i < entries; ++i)
            fixture.push_back(
                quillet::test_support::cookieEntry("f" + std::to_string(i), "http://h/" + std::to_string(i)));
        FixtureStore store(fixture);
        frmMain window;
        window.GetCache();
        QCOMPARE(statusText(window), expected);
        QCOMPARE(window.cacheList()->rowCount(), entries);
    }

    // The name is whatever follows the last separator, and both slash and backslash count as one.
    // In "/home/me/odd\name/f_0" the last of either kind is the slash before f_0. Without a
    // separator the whole text is the name; with one at the end the name is empty.
    void getFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("several backslashes") << "C:\\Users\\me\\Cookies\\me@host[1].txt"
                                             << "me@host[1].txt";
        QTest::newRow("a path of this system") << "/home/me/.config/chromium/Default/Cookies"
                                               << "Cookies";
        QTest::newRow("both separators") << "/home/me/odd\\name/f_0"
                                         << "f_0";
        QTest::newRow("no separator") << "places.sqlite"
                                      << "places.sqlite";
        QTest::newRow("ends in a backslash") << "C:\\cache\\"
                                             << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only a backslash") << "\\"
                                          << "";
    }
    void getFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(frmMain::GetFileName(path).toString(), expected);
    }

    void rowsHoldTheControlsTexts()
    {
        // One entry has a backslash path and a size of 1234, the other a slash path and no size
        // given, which the list is expected to show as "0". No header is clicked, so the rows come
        // in this order.
        FixtureStore store({ quillet::test_support::cookieEntry("C:\\Cookies\\me@host.txt", "Cookie:me@host/", 1234),
            quillet::test_support::historyEntry("/home/me/History", "Visited: http://host/") });
        frmMain window;
        window.GetCache();
        QCOMPARE(window.cacheList()->rowCount(), 2);
        QCOMPARE(column(window, 0), (QStringList { "me@host.txt", "History" }));
        QCOMPARE(column(window, 1), (QStringList { "Cookie:me@host/", "Visited: http://host/" }));
        QCOMPARE(column(window, 2), (QStringList { "1234", "0" }));
        QCOMPARE(column(window, 3), (QStringList { "None", "None" })); // no expiry
        // Only the date is compared, month first; the time of day that follows is left open.
        QVERIFY(window.cacheList()->text(0, 4).startsWith(QStringLiteral("06/15/2004 ")));
    }

    // With many applications in one list the Name alone does not tell where
    // an entry lives: hovering the Name cell shows the entry's full path.
    void nameCellShowsTheFullPath()
    {
        // Only the last part, "Cookies", fits the Name column; everything before it is what the
        // tool tip has to add.
        const QString path = QStringLiteral("/home/me/.config/Code/Partitions/work/Cookies");
        FixtureStore store({ quillet::test_support::cookieEntry(path.toStdString(), "Cookie:me@host/"),
            quillet::test_support::historyEntry(
                "/home/me/snap/chromium/common/chromium/Default/History", "Visited: http://host/") });
        frmMain window;
        window.show();
        window.GetCache();
        ReportList *list = window.lvwCache();
        QCOMPARE(list->model()->data(list->model()->index(0, 0), Qt::ToolTipRole).toString(), path);
        QCOMPARE(list->model()->data(list->model()->index(1, 0), Qt::ToolTipRole).toString(),
            QStringLiteral("/home/me/snap/chromium/common/chromium/Default/History"));
        // An invalid value means no tool tip, so the path belongs to the Name column and not to
        // the address next to it.
        QVERIFY(!list->model()->data(list->model()->index(0, 1), Qt::ToolTipRole).isValid());

        // visualRect gives viewport coordinates, so the event goes to the viewport, with the same
        // point mapped to the screen for placing the tip.
        const QPoint cell = list->visualRect(list->model()->index(0, 0)).center();
        // A help event built by hand replaces a real hover, which would depend on the pointer's
        // position and the tool tip delay.
        QHelpEvent hover(QEvent::ToolTip, cell, list->viewport()->mapToGlobal(cell));
        QApplication::sendEvent(list->viewport(), &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), path);
        // Takes the tip down so that it does not stay on screen into the next test.
        QToolTip::hideText();
    }

    // Follows Main() from the inside: the hook records the window's state in the middle of the one
    // listing, and the checks after the return compare that with the finished state.
    void startUp()
    {
        FixtureStore store({ quillet::test_support::cookieEntry("a", "http://h/a"),
            quillet::test_support::cookieEntry("b", "http://h/b") });
        QString statusWhileLoading;
        bool visibleWhileLoading = false;
        QWidget *window = nullptr;
        // Main() has not returned yet when this runs, so the window is found among the
        // application's top-level widgets. If no listing took place, the recorded values would
        // keep their initial state and the checks would fail.
        store.source->onListing = [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *main = qobject_cast<frmMain *>(top)) {
                    window = main;
                    statusWhileLoading = main->StatusBar()->simpleText();
                    visibleWhileLoading = main->isVisible();
                }
            }
        };
        const std::unique_ptr<frmMain> shown = quillet::viewer::Main();
        QVERIFY(shown != nullptr);
        QCOMPARE(window, shown.get());
        QCOMPARE(store.source->listings, 1);
        QCOMPARE(store.source->pointerAtListing.at(0), Qt::BusyCursor);
        QCOMPARE(statusWhileLoading, QStringLiteral("Loading cache..."));
        QVERIFY(visibleWhileLoading);
        // A null override cursor shows that the busy pointer set for the load was taken back.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(statusText(*shown), QStringLiteral("2 cached items"));
        QCOMPARE(arrows(*shown), QStringList { "0:0" }); // Name, ascending
        QVERIFY(!shown->cacheList()->isSorted()); // rows stay in the store's order until a click
    }

    // The user never looks at an empty frame while the list loads: the
    // window, its status text among it, is exposed and drawn before.
    void windowIsDrawnBeforeTheLoad()
    {
        FixtureStore store({ quillet::test_support::cookieEntry("a", "http://h/a") });
        // Installed on the application, this filter sees events before their receivers do. It
        // notes the text the status bar is about to draw, which can differ from text that has been
        // set but not yet painted.
        struct PaintWatch : QObject {
            QString statusPainted; // the status text when the status bar was last drawn
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("StatusBar")) {
                    if (auto *bar = qobject_cast<quillet::viewer::SimpleStatusBar *>(watched))
                        statusPainted = bar->simpleText();
                }
                // False lets every event continue to its receiver; true would swallow the very
                // paint being watched.
                return false;
            }
        } watch;
        // The window is created inside Main(), so the filter has to be in place before that call.
        qApp->installEventFilter(&watch);
        QString paintedAtListing;
        bool exposedAtListing = false;
        store.source->onListing = [&] {
            // Copied during the listing, because later repaints with the final count overwrite the
            // watched text.
            paintedAtListing = watch.statusPainted;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // windowHandle() is null until a widget has a native window, so it is checked
                // before asking for exposure.
                if (qobject_cast<frmMain *>(top) != nullptr && top->windowHandle() != nullptr)
                    exposedAtListing = top->windowHandle()->isExposed();
            }
        };
        const std::unique_ptr<frmMain> shown = quillet::viewer::Main();
        // Removed before the checks, since any failing one leaves the function at once.
        qApp->removeEventFilter(&watch);
        QVERIFY(shown != nullptr);
        QVERIFY(exposedAtListing);
        QCOMPARE(paintedAtListing, QStringLiteral("Loading cache..."));
    }

    // "menu" triggers the menu action; any other value is written into the toolbar button as its
    // key before the click.
    void getCacheCommands_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu") << "menu";
        QTest::newRow("toolbar") << "get";
        QTest::newRow("toolbar key stored in capitals") << "GET";
        QTest::newRow("toolbar key in mixed case") << "gEt";
    }
    void getCacheCommands()
    {
        QFETCH(QString, how);
        FixtureStore store({ quillet::test_support::cookieEntry("a", "http://h/a") });
        const auto shown = shownWindow();
        frmMain &window = *shown;
        // A marker text: if the command set a progress message before listing, the hook below
        // would read that instead.
        window.StatusBar()->setSimpleText(QStringLiteral("before"));
        QString statusAtListing;
        store.source->onListing = [&] { statusAtListing = statusText(window); };

        if (how == QLatin1String("menu")) {
            action(window, "mnuFileGetCache")->trigger();
        } else {
            QAction *button = toolbarButton(window, QStringLiteral("get"));
            // The command must recognise its key whatever the case. The button was fetched with
            // the original "get" first, since toolbarButton would not find it under "GET".
            button->setProperty("key", how);
            QTest::mouseClick(window.tlbMain()->widgetForAction(button), Qt::LeftButton);
        }
        QCOMPARE(store.source->listings, 1);
        // The pointer stays normal here, unlike in Main() and in the delete command, which both
        // list under the busy pointer.
        QCOMPARE(store.source->pointerAtListing.at(0), Qt::ArrowCursor); // no busy pointer
        QCOMPARE(statusAtListing, QStringLiteral("before")); // no progress text
        QCOMPARE(statusText(window), QStringLiteral("1 cached item"));
    }

    // Rows 1 and 3 are selected by position, so the order on screen decides what is deleted and in
    // which sequence. In store order, a to e, they are b and d. Sorted descending, e to a, they
    // are d and then b.
    void deleteTwoOfFive_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("sortedByAddressDescending");
        QTest::addColumn<QStringList>("expected");
        const QStringList unsorted { "http://host/b", "http://host/d" };
        const QStringList sorted { "http://host/d", "http://host/b" };
        QTest::newRow("menu") << "menu" << false << unsorted;
        QTest::newRow("toolbar") << "toolbar" << false << unsorted;
        QTest::newRow("Del key") << "key" << false << unsorted;
        QTest::newRow("sorted list, menu") << "menu" << true << sorted;
    }
    void deleteTwoOfFive()
    {
        QFETCH(QString, how);
        QFETCH(bool, sortedByAddressDescending);
        QFETCH(QStringList, expected);
        FixtureStore store(quillet::test_support::fiveCookies());
        const auto window = shownWindow();
        window->GetCache();
        if (sortedByAddressDescending) {
            // The first click on the address column sorts ascending, the second turns the order
            // round.
            clickHeader(*window, 1);
            clickHeader(*window, 1);
        }
        selectRows(*window, { 1, 3 });
        // Taken after the initial load, so the later difference of one belongs to the delete
        // command alone.
        const int listingsBefore = store.source->listings;

        if (how == QLatin1String("menu")) {
            action(*window, "mnuFileDeleteCache")->trigger();
        } else if (how == QLatin1String("toolbar")) {
            QTest::mouseClick(
                window->tlbMain()->widgetForAction(toolbarButton(*window, QStringLiteral("delete"))), Qt::LeftButton);
        } else {
            // The key event is sent to the list, so the list gets the focus first, as it would
            // have when a user presses Del.
            window->lvwCache()->setFocus();
            QTest::keyClick(window->lvwCache(), Qt::Key_Delete);
        }

        QStringList deleted;
        for (const std::string &url : store.source->deleted)
            deleted << QString::fromStdString(url);
        QCOMPARE(deleted, expected);
        QCOMPARE(store.source->listings, listingsBefore + 1); // one reload, after the deletions
        // back() is the latest listing, which is the reload that follows the deletions.
        QCOMPARE(store.source->pointerAtListing.back(), Qt::BusyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(window->cacheList()->rowCount(), 3);
        QCOMPARE(statusText(*window), QStringLiteral("3 cached items"));
        if (sortedByAddressDescending) // the reload keeps the sort order
            QCOMPARE(column(*window, 1), (QStringList { "http://host/e", "http://host/c", "http://host/a" }));
    }

    void deleteWithNothingSelectedStillReloads()
    {
        FixtureStore store(quillet::test_support::fiveCookies());
        frmMain window;
        window.GetCache();
        // The count is "5 cached items" before and after, so comparing it alone would prove
        // nothing. Overwriting it during the reload makes the final check show that the count was
        // written again.
        store.source->onListing = [&] { window.StatusBar()->setSimpleText(QStringLiteral("listing")); };
        action(window, "mnuFileDeleteCache")->trigger();
        QVERIFY(store.source->deleted.empty());
        QCOMPARE(store.source->listings, 2);
        QCOMPARE(statusText(window), QStringLiteral("5 cached items"));
    }

    // Select All works as a toggle on its own flag, not on what is really selected. The steps
    // drive the flag and the selection apart with a reload, then check that the flag decides what
    // the next command does.
    void selectAllSequence()
    {
        FixtureStore store(quillet::test_support::fiveCookies());
        const auto window = shownWindow();
        window->GetCache();
        // The focus is moved off the list so that the check after the command proves the command
        // brought it back.
        window->tlbMain()->setFocus();
        // Attached after loading, so only changes made by the command are counted; one signal for
        // five rows rules out selecting them one at a time.
        QSignalSpy changes(window->lvwCache()->selectionModel(), &QItemSelectionModel::selectionChanged);

        action(*window, "mnuEditSelectAll")->trigger(); // first: selects every row, in one change
        QVERIFY(window->AllSelected());
        QCOMPARE(selectedRowCount(*window), 5);
        QCOMPARE(changes.count(), 1);
        QVERIFY(window->lvwCache()->hasFocus());

        store.source->setInUse(true); // the cache refuses: the reload brings the same rows back
        action(*window, "mnuFileDeleteCache")->trigger(); // reloaded rows are unselected, the flag stays
        // The store records each deletion asked for, including refused ones, so five requests
        // stand beside five remaining rows.
        QCOMPARE(store.source->deleted.size(), std::size_t { 5 });
        QCOMPARE(window->cacheList()->rowCount(), 5);
        QCOMPARE(selectedRowCount(*window), 0);
        QVERIFY(window->AllSelected());

        action(*window, "mnuEditSelectAll")->trigger(); // second: clears, no visible change
        QVERIFY(!window->AllSelected());
        QCOMPARE(selectedRowCount(*window), 0);

        action(*window, "mnuEditSelectAll")->trigger(); // third: selects all again
        QVERIFY(window->AllSelected());
        QCOMPARE(selectedRowCount(*window), 5);
    }

    // Clearing or changing the selection by hand leaves the flag set. The next Select All
    // therefore clears row 2 instead of selecting all five rows.
    void secondSelectAllClearsHandSelection()
    {
        FixtureStore store(quillet::test_support::fiveCookies());
        const auto window = shownWindow();
        window->GetCache();
        action(*window, "mnuEditSelectAll")->trigger();
        window->lvwCache()->clearSelection();
        selectRows(*window, { 2 }); // picked by hand
        // Created after the hand selection, whose own signals would otherwise be counted; the one
        // expected change is the clearing.
        QSignalSpy changes(window->lvwCache()->selectionModel(), &QItemSelectionModel::selectionChanged);
        action(*window, "mnuEditSelectAll")->trigger();
        QCOMPARE(selectedRowCount(*window), 0);
        QCOMPARE(changes.count(), 1);
    }

    // With no rows there is nothing to select, yet the command must still turn the flag over and
    // move the focus to the list.
    void selectAllOnEmptyListFlipsAndFocuses()
    {
        FixtureStore store;
        const auto window = shownWindow();
        window->GetCache();
        window->tlbMain()->setFocus();
        action(*window, "mnuEditSelectAll")->trigger();
        QVERIFY(window->AllSelected());
        QVERIFY(window->lvwCache()->hasFocus());
        action(*window, "mnuEditSelectAll")->trigger();
        QVERIFY(!window->AllSelected());
    }

    // A Qt item view can select everything on Ctrl+A by itself, which would select the rows but
    // leave the flag alone. Checking the flag, and that a second press clears the selection, shows
    // that the keys reach the window's command.
    void ctrlAReachesSelectAll()
    {
        FixtureStore store(quillet::test_support::fiveCookies());
        const auto window = shownWindow();
        window->GetCache();
        window->lvwCache()->setFocus();
        QTest::keyClick(window->lvwCache(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(window->AllSelected());
        QCOMPARE(selectedRowCount(*window), 5);
        QTest::keyClick(window->lvwCache(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!window->AllSelected());
        QCOMPARE(selectedRowCount(*window), 0);
    }

    void sortClicks_data()
    {
        // Clicks on 0-based header sections, and after each one the sort column,
        // the order (0 ascending, 1 descending) and the one arrow expected.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("arrowsAfter");
        // Clicking the same column again reverses its order, while another column starts ascending
        // whatever the previous one had. So clicks on 2, 2, 3 give "2:0", "2:1" and then "3:0".
        QTest::newRow("Name three times") << QList<int> { 0, 0, 0 } << QStringList { "0:0", "0:1", "0:0" };
        QTest::newRow("Size, Expires, Size") << QList<int> { 2, 3, 2 } << QStringList { "2:0", "3:0", "2:0" };
        QTest::newRow("new column after descending") << QList<int> { 2, 2, 3 } << QStringList { "2:0", "2:1", "3:0" };
        QTest::newRow("last column") << QList<int> { 6, 6 } << QStringList { "6:0", "6:1" };
    }
    void sortClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, arrowsAfter);
        // The names mix upper and lower case: ignoring case the order is a, b, C, whereas a
        // comparison by character code would put C first.
        FixtureStore store({ quillet::test_support::cookieEntry("b", "http://h/2", 9),
            quillet::test_support::cookieEntry("C", "http://h/3", 100),
            quillet::test_support::cookieEntry("a", "http://h/1", 10) });
        const auto window = shownWindow();
        window->GetCache();
        for (int i = 0; i < clicks.size(); ++i) {
            clickHeader(*window, clicks[i]);
            QCOMPARE(arrows(*window), QStringList { arrowsAfter[i] }); // exactly one arrow
            const bool descending = arrowsAfter[i].endsWith(QLatin1String(":1"));
            QCOMPARE(window->cacheList()->sortColumn(), clicks[i]);
            QCOMPARE(window->cacheList()->sortOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            const QStringList texts = column(*window, clicks[i]);
            for (int row = 1; row < texts.size(); ++row) {
                // Compares neighbouring rows only, which is enough to prove the order of the whole
                // column. Equal texts pass in both directions, so columns with repeated values can
                // be checked too.
                const int order = texts[row - 1].compare(texts[row], Qt::CaseInsensitive);
                QVERIFY2(descending ? order >= 0 : order <= 0, qPrintable(texts.join(QLatin1Char(','))));
            }
        }
        // The window's sort state counts columns from 1, the header and the model from 0: a last
        // click on section 2 leaves SortColumn at 3.
        QCOMPARE(window->sortState().SortColumn, clicks.last() + 1);
    }

    // Values are compared as the texts on screen. Sizes 9, 100 and 10 come out as "10", "100",
    // "9". Dates begin with the month, so January 2004 precedes December 2003 when ascending, and
    // the entry with a zero time comes last.
    void sizesAndDatesSortAsText()
    {
        auto december2003 = quillet::test_support::cookieEntry("dec", "http://h/dec", 9);
        december2003.lastModified = quillet::urlcache::fileTimeFromUnixSeconds(1072872000); // 2003-12-31 12:00 UTC
        auto january2004 = quillet::test_support::cookieEntry("jan", "http://h/jan", 100);
        january2004.lastModified = quillet::urlcache::fileTimeFromUnixSeconds(1073304000); // 2004-01-05 12:00 UTC
        auto none = quillet::test_support::cookieEntry("none", "http://h/none", 10);
        none.lastModified = 0;
        FixtureStore store({ december2003, january2004, none });
        const auto window = shownWindow();
        window->GetCache();
        clickHeader(*window, 2);
        QCOMPARE(column(*window, 2), (QStringList { "10", "100", "9" }));
        // A new column starts ascending. The Name column is read afterwards because it identifies
        // the entries without spelling out their date texts.
        clickHeader(*window, 4);
        QCOMPARE(column(*window, 0), (QStringList { "jan", "dec", "none" }));
    }

    void sortedModeAndArrowSurviveReloads()
    {
        FixtureStore store(quillet::test_support::fiveCookies());
        const auto window = shownWindow();
        window->GetCache();
        clickHeader(*window, 1);
        clickHeader(*window, 1);
        // This second load replaces the rows; the descending order must be applied to the new ones
        // without another click.
        window->GetCache();
        QCOMPARE(column(*window, 1),
            (QStringList { "http://host/e", "http://host/d", "http://host/c", "http://host/b", "http://host/a" }));
        QCOMPARE(arrows(*window), QStringList { "1:1" });
        // The sort state stores descending as -1, while the arrow for it is image 1.
        QCOMPARE(window->sortState().SortDirection, -1);
    }

    // Sizes are in twips. The list gets the outer width less 100 and the outer height less 1450:
    // 7440 x 5745 gives 7340 x 4295. Each side stops at 0 on its own, so a width of 99 gives 0
    // while the height stays 4295.
    void resizeRule_data()
    {
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<QSize>("list");
        QTest::newRow("designed size") << 7440 << 5745 << QSize(7340, 4295);
        QTest::newRow("height exactly 1450") << 7440 << 1450 << QSize(7340, 0);
        QTest::newRow("height below 1450") << 7440 << 1449 << QSize(7340, 0);
        QTest::newRow("one twip more") << 7440 << 1451 << QSize(7340, 1);
        QTest::newRow("width exactly 100") << 100 << 5745 << QSize(0, 4295);
        QTest::newRow("narrower than 100") << 99 << 5745 << QSize(0, 4295);
        QTest::newRow("zero") << 0 << 0 << QSize(0, 0);
    }
    void resizeRule()
    {
        QFETCH(int, outerWidth);
        QFETCH(int, outerHeight);
        QFETCH(QSize, list);
        // The calculation is a static function, so the limits can be tested without a window,
        // including sizes a window manager might not allow.
        QCOMPARE(frmMain::lvwCacheExtent(outerWidth, outerHeight), list);
    }

    void listFollowsTheOuterSize()
    {
        FixtureStore store;
        const auto window = shownWindow();
        if (window->logicalDpiX() != 96 || window->logicalDpiY() != 96)
            QSKIP("the pixel figures below are for 96 dots per inch");
        // The space taken by the window frame, which is zero where the platform draws none.
        const QSize frame = window->frameGeometry().size() - window->size();
        // resize() sets the inner size while the rule uses the outer one, so the frame is
        // subtracted. At 96 dots per inch a pixel is 15 twips: 600 x 15 = 9000 and 450 x 15 =
        // 6750.
        window->resize(QSize(600, 450) - frame); // outer 9000 x 6750 twips
        // A window manager may apply the new size later, so the comparison is retried until it
        // holds or times out.
        QTRY_COMPARE(window->frameGeometry().size(), QSize(600, 450));
        // Dividing by 15 and rounding to the nearest pixel: 20 gives 1, 400 gives 27, 8900 gives
        // 593 and 5300 gives 353.
        QCOMPARE(window->lvwCache()->geometry(), QRect(1, 27, 593, 353)); // 20, 400; 8900 x 5300 twips
        QCOMPARE(window->tlbMain()->geometry(), QRect(0, 0, window->width(), 24));
    }

    // The two ways out differ in what the helper prints: the menu command leaves no output, while
    // closing the frame lets the closing handling run and write "ended".
    void closeEndsTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expectedOutput");
        QTest::newRow("File menu Close: at once, no closing handler") << "menu"
                                                                      << "";
        QTest::newRow("closing the frame") << "frame"
                                           << "ended\n";
    }
    void closeEndsTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expectedOutput);
        // Ending the program inside this process would end the test run too, so a separate helper
        // program does it and is judged by its output and exit code.
        QProcess helper;
        helper.start(QStringLiteral(VIEWER_CLOSE_HELPER), { mode });
        // Also false when the helper could not be started, so a missing program fails here; a
        // hanging one fails after 30 seconds.
        QVERIFY(helper.waitForFinished(30000));
        // Checked ahead of the exit code, which has a meaning only after a normal exit.
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()), expectedOutput);
        QCOMPARE(helper.exitCode(), 0);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the slots. The include after
// it brings in the meta-object code that a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(FrmMainTest)
#include "tst_frmMain.moc"
