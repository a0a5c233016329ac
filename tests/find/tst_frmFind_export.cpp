// Save Cache As on the Find window: the dialog it opens, the bytes written
// for the results as shown, and what happens on cancel and on a failed write.

#include "find_fixture.h"
#include "modal_driver.h"
#include <file_size_limit.h>

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using findtest::cookie;
using findtest::FindFixture;
using findtest::search;
using findtest::selectRows;
using quillet::test_support::FileSizeLimit;
using quillet::viewer::frmFind;

namespace {

// Rows whose every time is unknown, so each cell text is fixed: "None".
findtest::CacheEntry row(const std::string &name, const std::string &url, std::uint64_t size = 10)
{
    findtest::CacheEntry entry = cookie(name, url, size);
    // Only these two times are cleared here, yet the expected lines below show "None" in all four
    // columns after the size, so the other two are already unknown in what cookie() returns.
    entry.lastModified = 0;
    entry.lastAccess = 0;
    return entry;
}

// An unreadable file gives "<missing>" and not an empty array, so a comparison can tell a file
// that was never written from one written empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<missing>");
}

// True only when each byte was accepted. The file is closed on return, so the content is on disk
// before the caller saves over it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Chooses Save Cache As and answers the dialog by typing `typed` and
// pressing Save, or cancelling when it is empty. Returns how many dialogs opened.
int saveAs(frmFind &find, const QString &typed)
{
    // The driver has to exist before the action is triggered, because trigger() comes back only
    // once the dialog has been answered.
    ModalDriver<QFileDialog> driver([&](QFileDialog &dialog) {
        if (typed.isEmpty()) {
            dialog.reject();
            return;
        }
        // "fileNameEdit" is the name Qt gives the edit in its own widget dialog; a native dialog
        // has no such child to find.
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own accept() still runs.
        static_cast<QDialog &>(dialog).accept();
    });
    find.findChild<QAction *>(QStringLiteral("mnuOptionsSaveAs"))->trigger();
    return driver.seen();
}

// Clicks the centre of a header section, away from the edges where a press would resize it. A
// section at 200 that is 80 wide is clicked at x = 240.
void clickHeader(frmFind &find, int section)
{
    QHeaderView *h = find.lvwResults()->header();
    const QPoint middle(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, middle);
}

} // namespace

class FindExportTest : public QObject {
    Q_OBJECT

private slots:
    void dialogOpensInTheProgramFolder();
    void writesTheRowsAsShown_data();
    void writesTheRowsAsShown();
    void sortedResultsAreWrittenInTheirOrder();
    void emptyListAndOverwrite();
    void cancelWritesNothing();
    void unwritablePathIsReported();

private:
    // Shared by the tests, so files of earlier ones may still be there. Each test uses file names
    // of its own, apart from the data rows that both save "rows.csv".
    QTemporaryDir m_dir;
};

void FindExportTest::dialogOpensInTheProgramFolder()
{
    FindFixture fixture({ row("a.txt", "http://h/a") });
    frmFind &find = *fixture.find;
    ModalDriver<QFileDialog> driver([&](QFileDialog &dialog) {
        QCOMPARE(dialog.parentWidget(), &find);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Save As"));
        // Both sides are made canonical, so a symbolic link on the way to the build folder makes
        // no difference.
        QCOMPARE(
            QDir(dialog.directory()).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
        QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("CSV File (*.csv)"));
        QCOMPARE(dialog.nameFilters().size(), 2);
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("csv"));
        QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text().isEmpty());
        dialog.reject();
    });
    find.findChild<QAction *>(QStringLiteral("mnuOptionsSaveAs"))->trigger();
    // Without this count the test would also pass when no dialog opened, since none of the checks
    // above would have run.
    QCOMPARE(driver.seen(), 1);
}

void FindExportTest::writesTheRowsAsShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    // The default suffix is added only to a name without an extension: "rows" becomes "rows.csv",
    // while "rows.txt" is kept.
    QTest::newRow("extension added") << "rows"
                                     << "rows.csv";
    QTest::newRow("extension typed") << "rows.csv"
                                     << "rows.csv";
    QTest::newRow("other extension kept") << "rows.txt"
                                          << "rows.txt";
}

void FindExportTest::writesTheRowsAsShown()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // The first line ends up with eight commas, six between the columns and one each inside
    // "a,b.gif" and "q=1,2". The second row has empty texts, which must still give their commas.
    FindFixture fixture({ row("a,b.gif", "http://h/?q=1,2"), row("", "", 0), row("c.txt", "Cookie:n@h/", 7) });
    frmFind &find = *fixture.find;
    search(find, QString());
    // One row is selected to show that the whole list is written, not the selection.
    selectRows(find, { 1 });
    QCOMPARE(saveAs(find, m_dir.filePath(typed)), 1);
    // No header, no quoting, six "," per row however many commas the texts
    // hold, CR LF after every line.
    QCOMPARE(readAll(m_dir.filePath(saved)),
        QByteArray("a,b.gif,http://h/?q=1,2,10,None,None,None,None\r\n"
                   ",,0,None,None,None,None\r\n"
                   "c.txt,Cookie:n@h/,7,None,None,None,None\r\n"));
    // The results, their selection and Dirty stay as they were.
    QCOMPARE(find.results()->rowCount(), 3);
    QCOMPARE(find.lvwResults()->selectionModel()->selectedRows().size(), 1);
    QVERIFY(!find.Dirty());
}

void FindExportTest::sortedResultsAreWrittenInTheirOrder()
{
    // As text the sizes sort "10", "100", "9", which gives c, a, b. Sorting by number, by name or
    // by address, or not at all, would each give another order. Row d is there to be left out by
    // the pattern "u[1-3]".
    FindFixture fixture({ row("b", "u2", 9), row("a", "u3", 100), row("c", "u1", 10), row("d", "u4") });
    frmFind &find = *fixture.find;
    search(find, QStringLiteral("u[1-3]"), true);
    clickHeader(find, 2); // Size, as text
    const QString path = m_dir.filePath(QStringLiteral("sorted.csv"));
    QCOMPARE(saveAs(find, path), 1);
    QCOMPARE(readAll(path),
        QByteArray("c,u1,10,None,None,None,None\r\n"
                   "a,u3,100,None,None,None,None\r\n"
                   "b,u2,9,None,None,None,None\r\n"));
    // Deleted rows are not written.
    selectRows(find, { 1 });
    // Row 1 is counted in the sorted list, so it is "a" that goes, though "a" was also second in
    // the cache.
    find.findChild<QAction *>(QStringLiteral("mnuEditDelete"))->trigger();
    QCOMPARE(saveAs(find, path), 1);
    QCOMPARE(readAll(path),
        QByteArray("c,u1,10,None,None,None,None\r\n"
                   "b,u2,9,None,None,None,None\r\n"));
}

void FindExportTest::emptyListAndOverwrite()
{
    FindFixture fixture({ row("a", "u1"), row("b", "u2") });
    frmFind &find = *fixture.find;
    const QString path = m_dir.filePath(QStringLiteral("again.csv"));
    // The earlier content is longer than the new line, so a save that did not truncate would leave
    // its tail behind.
    QVERIFY(writeFile(path, "an earlier file that is longer than what replaces it\r\n"));

    // An existing file is replaced without a question.
    search(find, QStringLiteral("u1"));
    QCOMPARE(saveAs(find, path), 1);
    QCOMPARE(readAll(path), QByteArray("a,u1,10,None,None,None,None\r\n"));

    search(find, QStringLiteral("nothing"));
    QCOMPARE(find.results()->rowCount(), 0);
    QCOMPARE(saveAs(find, path), 1);
    // Existence is checked apart from the size, because QFileInfo::size() is also 0 for a file
    // that does not exist.
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void FindExportTest::cancelWritesNothing()
{
    FindFixture fixture({ row("a", "u1") });
    frmFind &find = *fixture.find;
    search(find, QString());
    const QString existing = m_dir.filePath(QStringLiteral("keep.csv"));
    QVERIFY(writeFile(existing, "kept"));
    // Taken after keep.csv is written and compared as a whole, since the shared folder may hold
    // files of other tests.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);

    QCOMPARE(saveAs(find, QString()), 1);
    QCOMPARE(readAll(existing), QByteArray("kept"));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    QCOMPARE(find.results()->rowCount(), 1);
    // The text is still the one from the search, so a cancelled save reports nothing.
    QCOMPARE(find.StatusBar()->simpleText(), QStringLiteral("1 item found"));
}

void FindExportTest::unwritablePathIsReported()
{
    // A folder of its own, so that the last check can name its entire content.
    QTemporaryDir dir;
    std::vector<findtest::CacheEntry> rows;
    // Each line takes at least 38 bytes, so 200 rows need more than 7600 and the limit of 512 is
    // reached in the fourteenth line.
    for (int i = 0; i < 200; ++i)
        rows.push_back(row("r" + std::to_string(i), "http://h/" + std::to_string(i)));
    FindFixture fixture(rows);
    frmFind &find = *fixture.find;
    search(find, QString());
    selectRows(find, { 3 });

    struct Case {
        QString path;
        bool limitFileSize;
    };
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    QVERIFY(writeFile(good, "earlier content\r\n"));
    // First a folder that does not exist, so the file cannot be created; then an existing file
    // whose writing breaks off.
    for (const Case &c : { Case { dir.filePath(QStringLiteral("gone/out.csv")), false }, Case { good, true } }) {
        QString message;
        ModalDriver<QMessageBox> box([&](QMessageBox &shown) {
            message = shown.text() + '\n' + shown.informativeText();
            shown.accept();
        });
        {
            // The second case fails part way through writing the rows.
            std::optional<FileSizeLimit> limit;
            // The limit lives only in this block, so it is lifted before the checks and before the
            // next case.
            if (c.limitFileSize)
                limit.emplace(512);
            QCOMPARE(saveAs(find, c.path), 1);
        }
        QVERIFY2(box.seen() == 1, qPrintable(c.path));
        QVERIFY2(message.contains(c.path), qPrintable(message));
        QVERIFY(find.isVisible());
        QCOMPARE(find.results()->rowCount(), 200);
        QCOMPARE(find.lvwResults()->selectionModel()->selectedRows().size(), 1);
    }
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    QCOMPARE(readAll(good), QByteArray("earlier content\r\n"));
    // Hidden files are listed too, so a temporary file left by the failed save would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "good.csv" });
}

QTEST_MAIN(FindExportTest)
#include "tst_frmFind_export.moc"
