// Deleting exactly the rows the user chose, through the real windows and the
// real control, over a home where the same addresses live in several stores:
// two Chromium installations generated alike (the same cookies, cache URLs
// and visited addresses in each) and a Firefox profile holding one of their
// cookie addresses too. Deleting one row changes its own store only.

#include "cache_list_model.h"
#include "frmFind.h"
#include "frmMain.h"
#include "report_list_view.h"
#include "simple_status_bar.h"

#include "modal_driver.h"
#include "window_rows.h"
#include <lock_holder.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <chromium_writer/profile_generator.h>
#include <firefox_writer/profile_generator.h>
#include <firefox_writer/profile_writer.h>
#include <quillet/nimbrel.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <memory>

using namespace quillet::test_support;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::frmMain;
namespace com = quillet::com;
namespace nimbrel = quillet::nimbrel;

namespace {

// The cookie address the three cookie stores share.
const QString kSharedCookie = QStringLiteral("Cookie:c1@shop.example/");

// Builds the stores on disk when constructed and gives the paths the tests compare by digest. Each
// test makes its own instance, so a deletion in one cannot be seen by another. It has to be
// declared before the windows: they are then destroyed first, while the files are still there.
struct SharedAddressHome {
    SharedAddressHome()
    {
        // The two browsers get identical options except for the browser name, so the addresses
        // repeat and only the file paths differ. With 6 cookies each, the two stores give 12
        // cookie rows together.
        for (const char *browser : { "chromium", "google-chrome" }) {
            quillet::writer::ProfileOptions chromium;
            chromium.home = tree.root();
            chromium.browser = browser;
            chromium.cacheEntries = 12;
            chromium.cookies = 6;
            chromium.historyUrls = 6;
            quillet::writer::generateChromiumProfile(chromium);
        }
        quillet::firefoxwriter::GeneratedCounts counts;
        counts.cacheEntries = 4;
        counts.places = 4;
        counts.cookies = 3;
        // The generator decides the profile directory, so it is kept here for the cookie writer
        // below and for the digests and path checks in the tests.
        firefoxProfile = quillet::firefoxwriter::generateFirefoxProfile(tree.root(), counts).profileDir;
        {
            // The block ends the writer's life before the home is put to use.
            quillet::firefoxwriter::CookiesWriter cookies(firefoxProfile);
            // Name c1, host shop.example and path / give the address in kSharedCookie, which makes
            // this the third store holding it.
            cookies.add({ "c1", "1", "shop.example", "/", 4102444800000, 1, 1, 1, "" });
        }
        // Created last, when all the files are in place. As the last member it is also destroyed
        // first, before the tree it refers to.
        scoped = std::make_unique<ScopedHome>(tree.root());
    }
    // Settings and cache lie in separate trees, so a digest of one does not notice a change in the
    // other. Cookie checks use the .config paths, cache checks the .cache ones.
    std::string chromium() const { return tree.path(".config/chromium"); }
    std::string chrome() const { return tree.path(".config/google-chrome"); }
    std::string chromiumCache() const { return tree.path(".cache/chromium"); }
    std::string chromeCache() const { return tree.path(".cache/google-chrome"); }

    TempTree tree;
    std::string firefoxProfile;
    std::unique_ptr<ScopedHome> scoped;
};

// A Row pairs the address (first) with the local path (second). Rows with one address in different
// stores therefore stay distinct in the set, and the size of the result tells how many files hold
// the address. It is empty when none does.
QSet<Row> rowsAt(const QSet<Row> &all, const QString &address)
{
    QSet<Row> found;
    for (const Row &row : all) {
        if (row.first == address)
            found.insert(row);
    }
    return found;
}

// Selects the one row of `wanted` and nothing else.
void selectOnly(frmMain &window, const Row &wanted)
{
    // Both parts of the row must match: for kSharedCookie the address alone would select three
    // rows. If nothing matches, the selection is left empty without a failure, so callers check
    // the row they pass or what the deletion did.
    const CacheListModel &list = *window.cacheList();
    window.lvwCache()->selectionModel()->clearSelection();
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.text(row, CacheListModel::InternetAddress) == wanted.first && list.localPath(row) == wanted.second)
            window.lvwCache()->selectionModel()->select(
                list.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The row among `candidates` whose file lies under `folder`.
Row rowUnder(const QSet<Row> &candidates, const std::string &folder)
{
    for (const Row &row : candidates) {
        // The added slash keeps out sibling folders that merely begin alike: .config/chromium must
        // not match a file in .config/chromium-other.
        if (row.second.startsWith(QString::fromStdString(folder) + u'/'))
            return row;
    }
    // An empty Row means nothing was found; callers test for it with isEmpty(). With several
    // matches, whichever the set yields first is returned.
    return {};
}

} // namespace

class ExactDeletionTest : public QObject {
    Q_OBJECT

private slots:
    void mainWindowDeletesTheSelectedRowInItsOwnStoreOnly()
    {
        SharedAddressHome home;
        frmMain window;
        window.show();
        listEveryKind(window);
        QSet<Row> before = rows(*window.cacheList());

        // One cookie address in three stores of two engines.
        const QSet<Row> sharing = rowsAt(before, kSharedCookie);
        QCOMPARE(sharing.size(), 3);
        const Row chromiumCookie = rowUnder(sharing, home.chromium());
        QVERIFY(!chromiumCookie.second.isEmpty());
        // The digests are taken after listing, so only what the deletion changes can make them
        // differ.
        const auto chromeBefore = treeDigest(home.chrome());
        const auto firefoxBefore = treeDigest(home.firefoxProfile);
        const auto chromiumBefore = treeDigest(home.chromium());

        selectOnly(window, chromiumCookie);
        action(window, "mnuFileDeleteCache")->trigger();
        // The set difference checks both ways: the chosen row is gone, and no other row went with
        // it.
        QCOMPARE(rows(*window.cacheList()), before - QSet<Row> { chromiumCookie });
        QCOMPARE(window.StatusBar()->simpleText(), QStringLiteral("%1 cached items").arg(before.size() - 1));
        QCOMPARE(treeDigest(home.chrome()), chromeBefore);
        QCOMPARE(treeDigest(home.firefoxProfile), firefoxBefore);
        // The store itself must have changed; a row dropped from the list alone would pass the
        // checks above.
        QVERIFY(treeDigest(home.chromium()) != chromiumBefore);

        // A cached URL both Chromium caches hold: the selected cache's entry goes alone.
        before = rows(*window.cacheList());
        // Looks for a row in the Chrome cache whose address occurs exactly twice in the list. Any
        // such row will do, so the order of the set does not matter.
        Row chromeCached;
        for (const Row &row : before) {
            if (row.second.startsWith(QString::fromStdString(home.chromeCache()) + u'/')
                && rowsAt(before, row.first).size() == 2) {
                chromeCached = row;
                break;
            }
        }
        QVERIFY(!chromeCached.first.isEmpty());
        const auto chromiumCacheBefore = treeDigest(home.chromiumCache());
        selectOnly(window, chromeCached);
        action(window, "mnuFileDeleteCache")->trigger();
        QCOMPARE(rows(*window.cacheList()), before - QSet<Row> { chromeCached });
        QCOMPARE(treeDigest(home.chromiumCache()), chromiumCacheBefore);

        // Read again from the files: the stores themselves agree.
        frmMain fresh;
        listEveryKind(fresh);
        QCOMPARE(rows(*fresh.cacheList()), before - QSet<Row> { chromeCached });
    }

    void theNameTooltipTellsTheStoresOfOneAddressApart()
    {
        SharedAddressHome home;
        frmMain window;
        window.show();
        listEveryKind(window);
        const CacheListModel &list = *window.cacheList();
        // Splits the tooltip into its lines: the origin at index 0, the path at index 1.
        const auto tipOf = [](const CacheListModel &model, int row) {
            return model.data(model.index(row, CacheListModel::Name), Qt::ToolTipRole).toString().split(u'\n');
        };
        const QString dot = QStringLiteral(" \u00b7 ");
        // The application, profile and store above the full path.
        QSet<QString> origins;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (list.text(row, CacheListModel::InternetAddress) != kSharedCookie)
                continue;
            const QStringList tip = tipOf(list, row);
            QCOMPARE(tip.size(), 2);
            QCOMPARE(tip[1], list.localPath(row));
            // Firefox's origin is shortened to the application name, leaving its profile part
            // unchecked. The Chromium ones are kept whole, for example "Chromium · Default ·
            // cookies".
            origins << (tip[0].startsWith(QLatin1String("Firefox") + dot) ? QStringLiteral("Firefox") : tip[0]);
            QVERIFY2(tip[0].endsWith(dot + QLatin1String("cookies")), qPrintable(tip[0]));
        }
        // Three different origins for one address: a set would shrink if two rows read alike.
        QCOMPARE(origins,
            (QSet<QString> {
                QLatin1String("Chromium") + dot + QLatin1String("Default") + dot + QLatin1String("cookies"),
                QLatin1String("Google Chrome") + dot + QLatin1String("Default") + dot + QLatin1String("cookies"),
                QStringLiteral("Firefox") }));

        // The Find window's rows say the same.
        ModalDriver<frmFind> driver([&](frmFind &find) {
            find.txtSearchString()->setText(kSharedCookie);
            QTest::mouseClick(find.cmdFind(), Qt::LeftButton);
            const CacheListModel &found = *find.results();
            QCOMPARE(found.rowCount(), 3);
            for (int row = 0; row < found.rowCount(); ++row) {
                const QStringList tip = tipOf(found, row);
                QCOMPARE(tip.size(), 2);
                QCOMPARE(tip[1], found.localPath(row));
                QVERIFY2(tip[0].endsWith(dot + QLatin1String("cookies")), qPrintable(tip[0]));
            }
            action(find, "mnuOptionsClose")->trigger();
        });
        window.FindFiles();
        QCOMPARE(driver.seen(), 1);
    }

    void findWindowDeletesTheFoundRowsOnly()
    {
        SharedAddressHome home;
        frmMain window;
        window.show();
        listEveryKind(window);
        const QSet<Row> before = rows(*window.cacheList());
        // "Cookies", whole string, finds the rows of the two Chromium cookie
        // databases by their Name; Firefox's cookies.sqlite is not found.
        QSet<Row> chromiumCookies;
        for (const Row &row : before) {
            // Case and slash both count: cookies.sqlite does not end in "/Cookies".
            if (row.second.endsWith(QLatin1String("/Cookies")))
                chromiumCookies.insert(row);
        }
        // 6 generated cookies in each of the two Chromium installations.
        QCOMPARE(chromiumCookies.size(), 12);
        const Row firefoxCookie = rowUnder(rowsAt(before, kSharedCookie), home.firefoxProfile);
        QVERIFY(!firefoxCookie.first.isEmpty());
        const auto firefoxBefore = treeDigest(home.firefoxProfile);

        ModalDriver<frmFind> driver([&](frmFind &find) {
            find.txtSearchString()->setText(QStringLiteral("Cookies"));
            find.chkMatchWholeString()->setChecked(true);
            QTest::mouseClick(find.cmdFind(), Qt::LeftButton);
            QCOMPARE(find.results()->rowCount(), 12);
            action(find, "mnuEditSelectAll")->trigger();
            action(find, "mnuEditDelete")->trigger();
            // The deleted rows leave the Find window's results at once; the main window's list is
            // compared after it closes.
            QCOMPARE(find.results()->rowCount(), 0);
            action(find, "mnuOptionsClose")->trigger();
        });
        window.FindFiles();
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(rows(*window.cacheList()), before - chromiumCookies);
        QVERIFY(rows(*window.cacheList()).contains(firefoxCookie));
        QCOMPARE(treeDigest(home.firefoxProfile), firefoxBefore);
    }

    void refusedRowsAreToldApartAndOtherStoresStay()
    {
        SharedAddressHome home;
        frmMain window;
        window.show();
        listEveryKind(window);
        const QSet<Row> before = rows(*window.cacheList());
        const QSet<Row> sharing = rowsAt(before, kSharedCookie);
        const Row firefoxCookie = rowUnder(sharing, home.firefoxProfile);
        const auto chromiumBefore = treeDigest(home.chromium());
        const auto chromeBefore = treeDigest(home.chrome());
        {
            // Firefox runs: its selected row is refused, and the Chromium
            // rows of that address, not selected, stay too.
            quillet::test_support::LockHolder firefox(home.firefoxProfile + "/.parentlock");
            selectOnly(window, firefoxCookie);
            action(window, "mnuFileDeleteCache")->trigger();
        }
        // The refused row must still be listed, along with all the others.
        QCOMPARE(rows(*window.cacheList()), before);
        QCOMPARE(treeDigest(home.chromium()), chromiumBefore);
        QCOMPARE(treeDigest(home.chrome()), chromeBefore);
        // One row was selected, so the message counts a single entry.
        QVERIFY(window.StatusBar()->simpleText().contains(QLatin1String("1 entry was not deleted")));
    }
};

QTEST_MAIN(ExactDeletionTest)
#include "tst_exact_deletion.moc"
