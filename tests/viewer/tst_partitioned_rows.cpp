// One store holding one cookie address several times, as Firefox and
// Chromium write it: Firefox's cookies.sqlite holds it without origin
// attributes, in the built-in Personal container and in a container of the
// user's own, and partitioned under two top-level sites; Chromium's Cookies
// holds it unpartitioned and partitioned (CHIPS) under two sites. Through the
// real windows and the real control: every copy is a row the Name tooltip
// tells apart, deleting one row deletes exactly its database row, and kept
// sites keep the cookies partitioned under them.

#include "cache_list_model.h"
#include "frmFind.h"
#include "frmMain.h"
#include "report_list_view.h"

#include "modal_driver.h"
#include "window_rows.h"
#include <chromium_fixture.h>
#include <sqlite_query.h>
#include <temp_home.h>

#include <chromium_writer/chromium_database_writer.h>
#include <firefox_writer/profile_writer.h>

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quillet::test_support;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::frmMain;

namespace {

const QString kAddress = QStringLiteral("Cookie:jsck@127.0.0.1/");

// The copies of the cookie, each with what the Name tooltip says of it below
// its path (nothing for the plain copies).
struct Copy {
    // Has to be unique within its list, because the tests name a deleted database row by this
    // string alone.
    const char *stored; // Firefox's originAttributes, Chromium's top_frame_site_key
    const char *told;
};
// The texts in `told` differ from each other, since rowOf gives up when two rows match.
// %28https%2Cexample.com%29 is the percent-encoded form of (https,example.com). The last copy has
// both attributes: the container comes first in the stored string, but the partition comes first
// in the tooltip.
const std::vector<Copy> kFirefoxCopies = {
    { "", "" },
    { "^userContextId=1", "Container: Personal" },
    { "^userContextId=5", "Container: Travel" },
    { "^partitionKey=%28https%2Cexample.com%29", "Partitioned under https://example.com" },
    { "^userContextId=5&partitionKey=%28https%2Cexample.org%29",
        "Partitioned under https://example.org \u00b7 Container: Travel" },
};
// These tooltip texts also occur in the Firefox list, the example.com one word for word, so a
// lookup needs the database file name as well as the text.
const std::vector<Copy> kChromiumCopies = {
    { "", "" },
    { "https://example.com", "Partitioned under https://example.com" },
    { "https://example.org", "Partitioned under https://example.org" },
};

struct PartitionedHome {
    PartitionedHome()
    {
        // The folder named here has to be the one firefoxProfile() returns.
        quillet::firefoxwriter::writeProfilesIni(
            tree.path(".mozilla/firefox"), { { "default-esr", "t3st.default-esr", true } });
        tree.makeFolder(".mozilla/firefox/t3st.default-esr");
        // Identity 1 has only an l10nId and identity 5 only a name, so the two expected container
        // texts, Personal and Travel, cover both ways a container is labelled.
        tree.write(".mozilla/firefox/t3st.default-esr/containers.json",
            R"({"version":5,"lastUserContextId":5,"identities":[)"
            R"({"userContextId":1,"public":true,"icon":"fingerprint","color":"blue","l10nId":"user-context-personal"},)"
            R"({"userContextId":5,"public":true,"icon":"briefcase","color":"red","name":"Travel"}]})");
        {
            // The block ends the writer's life before a window or a query opens the database.
            quillet::firefoxwriter::CookiesWriter cookies(firefoxProfile());
            for (const Copy &copy : kFirefoxCopies)
                cookies.add({ "jsck", "1", "127.0.0.1", "/", 4102444800000, 1, 1, 1, copy.stored });
        }
        // Has to come before the cookies are written, because chromiumCookies() asks this fixture
        // for the path.
        chromium = std::make_unique<ChromiumProfileFixture>(tree.path(".config"), tree.path(".cache"));
        {
            quillet::writer::CookiesWriter cookies(chromiumCookies());
            for (const Copy &copy : kChromiumCopies) {
                // copy.stored is the one value that changes from row to row, so nothing else in
                // the database tells the copies apart.
                quillet::writer::CookieRow row { "127.0.0.1", "jsck", "/", "", "v10", copy.stored, 1, 0, 1, 1, 443 };
                row.secure = true;
                cookies.add(row);
            }
            cookies.finish();
        }
        scoped = std::make_unique<ScopedHome>(tree.root());
    }
    std::string firefoxProfile() const { return tree.path(".mozilla/firefox/t3st.default-esr"); }
    std::string firefoxCookies() const { return firefoxProfile() + "/cookies.sqlite"; }
    std::string chromiumCookies() const { return chromium->cookiesPath(); }
    void writeKeptSites(const std::string &text) const { tree.write(".config/quillet/kept-sites", text); }

    // What each database holds of the cookie, as the copies are written.
    std::vector<std::string> firefoxLeft() const
    {
        // The order by id gives the rows back as they were added, so the result can be compared as
        // a list with storedOf().
        return queryRows(firefoxCookies(), "SELECT originAttributes FROM moz_cookies ORDER BY id");
    }
    std::vector<std::string> chromiumLeft() const
    {
        return queryRows(chromiumCookies(), "SELECT top_frame_site_key FROM cookies ORDER BY rowid");
    }

    TempTree tree;
    std::unique_ptr<ChromiumProfileFixture> chromium;
    // Declared after the tree, so it is destroyed first and the folder outlives the scoped home.
    std::unique_ptr<ScopedHome> scoped;
};

// The expected content of a database from which nothing was deleted, in the order the copies were
// added.
std::vector<std::string> storedOf(const std::vector<Copy> &copies)
{
    std::vector<std::string> stored;
    for (const Copy &copy : copies)
        stored.emplace_back(copy.stored);
    return stored;
}

// Works on its own copy of `all` and keeps the order of what remains. Each string in `gone` takes
// out its first match and must be present, since erase() may not be given end(). From a, b, c
// without b, the result is a, c.
std::vector<std::string> without(std::vector<std::string> all, const std::vector<std::string> &gone)
{
    for (const std::string &g : gone)
        all.erase(std::find(all.begin(), all.end(), g));
    return all;
}

// The Name tooltip of a row, line by line: origin, path, what the key tells, kept.
QStringList tipOf(const CacheListModel &list, int row)
{
    return list.data(list.index(row, CacheListModel::Name), Qt::ToolTipRole).toString().split(u'\n');
}

// The row of the cookie whose local file ends with `fileEnd` and whose
// tooltip says `told` below its path; -1 when there is none, or more than one.
int rowOf(const CacheListModel &list, const QString &fileEnd, const QString &told)
{
    int found = -1;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.text(row, CacheListModel::InternetAddress) != kAddress || !list.localPath(row).endsWith(fileEnd))
            continue;
        const QStringList tip = tipOf(list, row);
        // The third line is either what the key tells or, on a plain copy that is kept, the kept
        // mark. The mark doesn't count as a description, so such a row still matches an empty
        // `told`.
        const QString line = tip.size() > 2 && !tip[2].startsWith(QLatin1String("Kept")) ? tip[2] : QString();
        if (line != told)
            continue;
        // A second match makes the answer -1, so a result of 0 or more also proves that the
        // tooltip is unique within that database.
        if (found >= 0)
            return -1;
        found = row;
    }
    return found;
}

void selectRow(QAbstractItemView &view, int row)
{
    // Anything selected earlier would be deleted along with the row under test.
    view.selectionModel()->clearSelection();
    view.selectionModel()->select(view.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int rowsOfTheAddress(const CacheListModel &list)
{
    int n = 0;
    for (int row = 0; row < list.rowCount(); ++row)
        n += list.text(row, CacheListModel::InternetAddress) == kAddress ? 1 : 0;
    return n;
}

} // namespace

class PartitionedRowsTest : public QObject {
    Q_OBJECT

private slots:
    void everyCopyIsARowItsTooltipTellsApart()
    {
        PartitionedHome home;
        frmMain window;
        window.show();
        listEveryKind(window);
        const CacheListModel &list = *window.cacheList();
        // Five Firefox and three Chromium copies make eight rows; a list that merged copies by
        // address would show fewer.
        QCOMPARE(rowsOfTheAddress(list), int(kFirefoxCopies.size() + kChromiumCopies.size()));
        for (const Copy &copy : kFirefoxCopies)
            QVERIFY2(rowOf(list, QStringLiteral("/cookies.sqlite"), QString::fromUtf8(copy.told)) >= 0, copy.told);
        for (const Copy &copy : kChromiumCopies)
            QVERIFY2(rowOf(list, QStringLiteral("/Cookies"), QString::fromUtf8(copy.told)) >= 0, copy.told);
    }

    // Each copy is deleted once from each window: 2 windows times 5 + 3 copies gives 16 cases,
    // each with a freshly written home.
    void deletingOneRowDeletesItsOwnCopy_data()
    {
        QTest::addColumn<bool>("firefox");
        QTest::addColumn<int>("copy");
        QTest::addColumn<bool>("inFindWindow");
        for (const bool find : { false, true }) {
            const char *where = find ? "find window" : "main window";
            for (int i = 0; i < int(kFirefoxCopies.size()); ++i)
                QTest::addRow("%s, firefox copy %d", where, i) << true << i << find;
            for (int i = 0; i < int(kChromiumCopies.size()); ++i)
                QTest::addRow("%s, chromium copy %d", where, i) << false << i << find;
        }
    }

    void deletingOneRowDeletesItsOwnCopy()
    {
        QFETCH(bool, firefox);
        QFETCH(int, copy);
        QFETCH(bool, inFindWindow);
        PartitionedHome home;
        const std::vector<Copy> &copies = firefox ? kFirefoxCopies : kChromiumCopies;
        const QString fileEnd = firefox ? QStringLiteral("/cookies.sqlite") : QStringLiteral("/Cookies");
        const QString told = QString::fromUtf8(copies[std::size_t(copy)].told);
        frmMain window;
        window.show();
        listEveryKind(window);
        const int before = rowsOfTheAddress(*window.cacheList());

        if (inFindWindow) {
            // The driver has to exist before FindFiles() is called, and seen() afterwards proves
            // that the steps ran. A failed check inside the lambda leaves only the lambda.
            ModalDriver<frmFind> driver([&](frmFind &find) {
                find.txtSearchString()->setText(kAddress);
                QTest::mouseClick(find.cmdFind(), Qt::LeftButton);
                // The search isn't limited to one browser, so it finds the copies of both.
                QCOMPARE(find.results()->rowCount(), before);
                const int row = rowOf(*find.results(), fileEnd, told);
                QVERIFY(row >= 0);
                selectRow(*find.lvwResults(), row);
                action(find, "mnuEditDelete")->trigger();
                QCOMPARE(find.results()->rowCount(), before - 1);
                QCOMPARE(rowOf(*find.results(), fileEnd, told), -1);
                action(find, "mnuOptionsClose")->trigger();
            });
            window.FindFiles();
            QCOMPARE(driver.seen(), 1);
        } else {
            const int row = rowOf(*window.cacheList(), fileEnd, told);
            QVERIFY(row >= 0);
            selectRow(*window.lvwCache(), row);
            action(window, "mnuFileDeleteCache")->trigger();
        }

        const std::string gone = copies[std::size_t(copy)].stored;
        // Whole strings are compared: deleting Firefox copy 2, ^userContextId=5, must leave the
        // copy that has the same container and a partitionKey. The other browser's database must
        // still hold every copy.
        QCOMPARE(home.firefoxLeft(), firefox ? without(storedOf(kFirefoxCopies), { gone }) : storedOf(kFirefoxCopies));
        QCOMPARE(
            home.chromiumLeft(), firefox ? storedOf(kChromiumCopies) : without(storedOf(kChromiumCopies), { gone }));
        // Fetches the list again, so the last checks don't rest only on the rows the deletion
        // itself took out.
        window.GetCache();
        QCOMPARE(rowsOfTheAddress(*window.cacheList()), before - 1);
        QCOMPARE(rowOf(*window.cacheList(), fileEnd, told), -1);
    }

    void keptSitesKeepTheCookiesPartitionedUnderThem()
    {
        PartitionedHome home;
        home.writeKeptSites("example.com\n");
        frmMain window;
        window.show();
        listEveryKind(window);
        const CacheListModel &list = *window.cacheList();
        // The tooltip marks exactly the rows the deletion keeps.
        window.lvwCache()->selectionModel()->clearSelection();
        // Adds to the selection row by row, unlike selectRow(), so all eight copies are selected
        // and only the kept-sites list can spare any.
        for (int row = 0; row < list.rowCount(); ++row) {
            if (list.text(row, CacheListModel::InternetAddress) != kAddress)
                continue;
            const QStringList tip = tipOf(list, row);
            // The kept mark is the last line of a tooltip. The cookies' own host is not on the
            // list, so only the site they are partitioned under can earn it.
            QCOMPARE(
                tip.last().startsWith(QLatin1String("Kept")), tip.join(u'\n').contains(QLatin1String("example.com")));
            window.lvwCache()->selectionModel()->select(
                list.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        action(window, "mnuFileDeleteCache")->trigger();
        // One of five Firefox copies and one of three Chromium copies stay; those under
        // example.org go with the rest.
        QCOMPARE(home.firefoxLeft(), std::vector<std::string> { "^partitionKey=%28https%2Cexample.com%29" });
        QCOMPARE(home.chromiumLeft(), std::vector<std::string> { "https://example.com" });
    }
};

QTEST_MAIN(PartitionedRowsTest)
#include "tst_partitioned_rows.moc"
