// Deleting with a kept-sites list, through the real windows and the real
// control over a home with a Chromium, a Firefox and an Epiphany profile
// written by the generators: the entries of kept sites stay, in every store,
// and the status bar says how many did. The Kept Sites dialog edits the list
// the next deletion reads.

#include "cache_list_model.h"
#include "deletion_notice.h"
#include "frmFind.h"
#include "frmKeptSites.h"
#include "frmMain.h"
#include "report_list_view.h"
#include "simple_status_bar.h"

#include "modal_driver.h"
#include "window_rows.h"
#include <chromium_entry_key.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <home_generator.h>
#include <quillet/nimbrel.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quillet::test_support;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::frmKeptSites;
using quillet::viewer::frmMain;
namespace com = quillet::com;
namespace nimbrel = quillet::nimbrel;

namespace {

// shop.example is one of the generated Chromium sites; site1.example is a
// Firefox and an Epiphany one. Each has cached content, cookies and visited
// addresses in its browser.
struct ThreeEngineHome {
    ThreeEngineHome()
    {
        quillet::generator::HomeProfiles()
            .chromium({ 24, 8, 10 })
            .firefox({ 8, 6, 6 })
            .webkit({ 8, 6, 6 })
            .generate(tree.root());
        scoped = std::make_unique<ScopedHome>(tree.root());
    }
    void writeList(const std::string &text) const { tree.write(".config/quillet/kept-sites", text); }
    QString listPath() const { return QString::fromStdString(tree.path(".config/quillet/kept-sites")); }

    TempTree tree;
    std::unique_ptr<ScopedHome> scoped;
};

// The generated addresses name their host plainly, and no other site's name holds these.
QSet<Row> rowsOfSites(const QSet<Row> &all, const QStringList &hosts)
{
    QSet<Row> found;
    for (const Row &row : all) {
        for (const QString &host : hosts) {
            if (row.first.contains(host))
                found.insert(row);
        }
    }
    return found;
}

// "chromium cookies", "epiphany cache", ...: which store a row comes from.
QSet<QString> stores(const QSet<Row> &rowSet)
{
    QSet<QString> names;
    for (const auto &[address, path] : rowSet) {
        const QString engine = path.contains(QLatin1String("/chromium/"))
            ? QStringLiteral("chromium")
            : (path.contains(QLatin1String("mozilla")) ? QStringLiteral("firefox") : QStringLiteral("epiphany"));
        const QString kind = address.startsWith(QLatin1String("Cookie:"))
            ? QStringLiteral("cookies")
            : (address.startsWith(QLatin1String("Visited: ")) ? QStringLiteral("history") : QStringLiteral("cache"));
        names.insert(engine + u' ' + kind);
    }
    return names;
}

// The rows a list of `hosts` keeps: the sites' own, and the cached content
// Chromium keeps for one of those sites, whatever its address.
QSet<Row> keptRows(const QSet<Row> &all, const QStringList &hosts)
{
    QSet<Row> kept = rowsOfSites(all, hosts);
    for (const Row &row : all) {
        const QString site = row.second.contains(QLatin1String("/chromium/"))
            ? quillet::test_support::chromiumTopFrameSite(row.second)
            : QString();
        for (const QString &host : hosts) {
            if (site == QLatin1String("https://") + host)
                kept.insert(row);
        }
    }
    return kept;
}

void selectAllAndDelete(frmMain &window)
{
    if (!window.AllSelected())
        action(window, "mnuEditSelectAll")->trigger();
    action(window, "mnuFileDeleteCache")->trigger();
}

QString nameToolTip(const CacheListModel &list, int row)
{
    return list.data(list.index(row, CacheListModel::Name), Qt::ToolTipRole).toString();
}

} // namespace

class KeptSitesTest : public QObject {
    Q_OBJECT

private slots:
    void selectAllAndDeleteLeavesExactlyTheKeptSitesInEveryStore()
    {
        ThreeEngineHome home;
        home.writeList("# stay logged in\nshop.example\nsite1.example\n");
        frmMain window;
        window.show();
        listEveryKind(window);
        const QSet<Row> before = rows(*window.cacheList());
        const QSet<Row> kept = keptRows(before, { "shop.example", "site1.example" });
        // Cached for shop.example, from other sites: kept with it.
        QVERIFY(kept.size() > rowsOfSites(before, { "shop.example", "site1.example" }).size());
        QCOMPARE(stores(kept),
            (QSet<QString> { "chromium cache", "chromium cookies", "chromium history", "firefox cache",
                "firefox cookies", "firefox history", "epiphany cache", "epiphany cookies", "epiphany history" }));
        QVERIFY(before.size() > kept.size() + 20);

        // The Name tooltip tells a kept row from the others.
        for (int row = 0; row < window.cacheList()->rowCount(); ++row) {
            const bool isKept = kept.contains(
                { window.cacheList()->text(row, CacheListModel::InternetAddress), window.cacheList()->localPath(row) });
            const QStringList tip = nameToolTip(*window.cacheList(), row).split(u'\n');
            // Where it comes from, then the full path.
            QVERIFY(tip.size() >= 2);
            QCOMPARE(tip[1], window.cacheList()->localPath(row));
            QCOMPARE(tip.contains(CacheListModel::keptToolTip()), isKept);
        }

        selectAllAndDelete(window);
        QCOMPARE(rows(*window.cacheList()), kept);
        QCOMPARE(window.StatusBar()->simpleText(),
            QStringLiteral("%1 cached items. %1 entries of kept sites were not deleted.").arg(kept.size()));

        // Read again from the files: the stores themselves hold exactly those.
        frmMain fresh;
        listEveryKind(fresh);
        QCOMPARE(rows(*fresh.cacheList()), kept);
    }

    void findWindowLeavesTheKeptSitesAndTheMainWindowSaysHowMany()
    {
        ThreeEngineHome home;
        home.writeList("site1.example\n");
        frmMain window;
        window.show();
        listEveryKind(window);
        const QSet<Row> before = rows(*window.cacheList());
        const QSet<Row> kept = rowsOfSites(before, { "site1.example" });
        const QSet<Row> found = rowsOfSites(before, { "site" });
        QVERIFY(found.size() > kept.size());

        int keptInResults = -1;
        ModalDriver<frmFind> driver([&](frmFind &find) {
            find.txtSearchString()->setText(QStringLiteral("https://site"));
            QTest::mouseClick(find.cmdFind(), Qt::LeftButton);
            action(find, "mnuEditSelectAll")->trigger();
            action(find, "mnuEditDelete")->trigger();
            // The kept rows stay among the results, no longer selected.
            keptInResults = find.results()->rowCount();
            QCOMPARE(find.lvwResults()->selectionModel()->selectedRows().size(), 0);
            QVERIFY(find.StatusBar()->simpleText().contains(QLatin1String("of kept sites were not deleted")));
            action(find, "mnuOptionsClose")->trigger();
        });
        window.FindFiles();
        QCOMPARE(driver.seen(), 1);

        const QSet<Row> foundAndKept = rowsOfSites(kept, { "https://site" });
        QCOMPARE(keptInResults, static_cast<int>(foundAndKept.size()));
        QVERIFY(keptInResults > 0);
        QCOMPARE(rows(*window.cacheList()), before - rowsOfSites(before, { "https://site" }) + foundAndKept);
        QCOMPARE(window.StatusBar()->simpleText(),
            QStringLiteral("%1 cached items. %2 entries of kept sites were not deleted.")
                .arg(window.cacheList()->rowCount())
                .arg(keptInResults));
    }

    void keptSitesDialogEditsTheListAndTheNextDeletionUsesIt()
    {
        ThreeEngineHome home;
        home.writeList("shop.example\n# work\nco.uk\n");
        frmMain window;
        window.show();
        listEveryKind(window);
        const QSet<Row> before = rows(*window.cacheList());

        ModalDriver<frmKeptSites> driver([&](frmKeptSites &dialog) {
            QCOMPARE(dialog.lines(), (QStringList { "shop.example", "# work", "co.uk" }));
            QVERIFY(dialog.lblProblems()->text().contains(QLatin1String("Line 3: \"co.uk\" is a public suffix")));
            // Remove shop.example, add site1.example by typing it.
            dialog.lstSites()->setCurrentRow(0);
            QTest::mouseClick(dialog.cmdRemove(), Qt::LeftButton);
            QTest::mouseClick(dialog.cmdAdd(), Qt::LeftButton);
            auto *editor = dialog.lstSites()->findChild<QLineEdit *>();
            QVERIFY(editor != nullptr);
            QTest::keyClicks(editor, QStringLiteral("site1.example"));
            QTest::keyClick(editor, Qt::Key_Return); // the view takes the text at its next event turn
            QTRY_COMPARE(dialog.lines(), (QStringList { "# work", "co.uk", "site1.example" }));
            QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        });
        action(window, "mnuOptionsKeptSites")->trigger();
        QCOMPARE(driver.seen(), 1);

        QFile file(home.listPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("# work\nco.uk\nsite1.example\n"));
        // The tooltips follow the new list at once.
        for (int row = 0; row < window.cacheList()->rowCount(); ++row)
            QCOMPARE(nameToolTip(*window.cacheList(), row).contains(CacheListModel::keptToolTip()),
                window.cacheList()
                    ->text(row, CacheListModel::InternetAddress)
                    .contains(QLatin1String("site1.example")));

        selectAllAndDelete(window);
        const QSet<Row> kept = rowsOfSites(before, { "site1.example" });
        QCOMPARE(rows(*window.cacheList()), kept);
        QCOMPARE(window.StatusBar()->simpleText(),
            QStringLiteral("%1 cached items. %1 entries of kept sites were not deleted. Line 2 of the kept-sites "
                           "list names no site and was ignored.")
                .arg(kept.size()));
    }

    // A line is judged as it is entered, in the words the command line uses
    // for the file: the row is marked and the reason shown below the list.
    // A list that is not there starts with no rows, and OK without a line
    // typed leaves it not there.
    void keptSitesDialogSaysAtOnceWhichLinesNameNoSite()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kept-sites"));
        frmKeptSites untouched(path, nullptr);
        QCOMPARE(untouched.lines(), QStringList());
        QTest::mouseClick(untouched.cmdOK(), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(path));

        frmKeptSites dialog(path, nullptr);
        dialog.show();
        const auto enter = [&](const QString &text) {
            QTest::mouseClick(dialog.cmdAdd(), Qt::LeftButton);
            auto *editor = dialog.lstSites()->findChild<QLineEdit *>();
            QVERIFY(editor != nullptr);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(dialog.lines().constLast(), text);
        };
        const struct {
            QString line;
            QString says; // empty for a line that names a site
        } cases[] = {
            { "co.uk", "is a public suffix, not a site" },
            { "example.org", {} },
            { "github.io", "is a public suffix, not a site" },
            { "mail.example.net", {} },
            { "10.0.0.0/99", "is not an address range" },
            { "two sites.example", "holds a space" },
        };
        int line = 0;
        for (const auto &c : cases) {
            enter(c.line);
            ++line;
            const QString expected = QStringLiteral("Line %1: \"%2\" %3").arg(line).arg(c.line, c.says);
            const QListWidgetItem *row = dialog.lstSites()->item(line - 1);
            if (c.says.isEmpty()) {
                QVERIFY2(!dialog.lblProblems()->text().contains(QStringLiteral("Line %1:").arg(line)),
                    qPrintable(dialog.lblProblems()->text()));
                QVERIFY(row->toolTip().isEmpty());
                QVERIFY(row->icon().isNull());
            } else {
                QVERIFY2(dialog.lblProblems()->text().contains(expected), qPrintable(dialog.lblProblems()->text()));
                QVERIFY2(dialog.lblProblems()->text().contains(QLatin1String("; the line is ignored.")),
                    qPrintable(dialog.lblProblems()->text()));
                QVERIFY2(row->toolTip().startsWith(expected), qPrintable(row->toolTip()));
                QVERIFY(!row->icon().isNull());
            }
        }
        // Mended, the line loses its mark and its message.
        dialog.lstSites()->item(0)->setText(QStringLiteral("example.co.uk"));
        QVERIFY(dialog.lstSites()->item(0)->toolTip().isEmpty());
        QVERIFY(dialog.lstSites()->item(0)->icon().isNull());
        QVERIFY2(
            !dialog.lblProblems()->text().contains(QLatin1String("Line 1:")), qPrintable(dialog.lblProblems()->text()));
        // Saved as shown: no blank line before the first one typed.
        QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
            QByteArray("example.co.uk\nexample.org\ngithub.io\nmail.example.net\n10.0.0.0/99\ntwo sites.example\n"));
    }

    void aListThatCannotBeReadDeletesNothing()
    {
        ThreeEngineHome home;
        home.tree.makeFolder(".config/quillet/kept-sites"); // a folder in the file's place
        frmMain window;
        window.show();
        listEveryKind(window);
        const QSet<Row> before = rows(*window.cacheList());
        const auto digest = treeDigest(home.tree.root());

        QString message;
        ModalDriver<QMessageBox> driver([&](QMessageBox &box) {
            message = box.text();
            box.accept();
        });
        selectAllAndDelete(window);
        QCOMPARE(driver.seen(), 1);
        QVERIFY2(message.startsWith(QLatin1String("Nothing was deleted: the kept-sites list")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("it is a folder")), qPrintable(message));
        QCOMPARE(rows(*window.cacheList()), before);
        QVERIFY(treeDigest(home.tree.root()) == digest);

        // The dialog shows the list as unreadable and cannot overwrite it.
        ModalDriver<frmKeptSites> dialogDriver([&](frmKeptSites &dialog) {
            QVERIFY(!dialog.cmdOK()->isEnabled());
            QVERIFY(dialog.lblProblems()->text().contains(QLatin1String("cannot be read")));
            dialog.reject();
        });
        action(window, "mnuOptionsKeptSites")->trigger();
        QCOMPARE(dialogDriver.seen(), 1);
        QVERIFY(QFileInfo(home.listPath()).isDir());
    }
};

QTEST_MAIN(KeptSitesTest)
#include "tst_kept_sites.moc"
