// The results file: its exact bytes, and what a failed write leaves behind.

#include "csv_export.h"

#include <ansi/ansi_code_page.h>
#include <file_size_limit.h>

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using quillet::test_support::FileSizeLimit;
using quillet::viewer::cacheCsvBytes;
using quillet::viewer::writeCacheCsv;

namespace {

using Rows = QList<QStringList>;

// A list of rows of seven cells, as the results list holds them.
std::unique_ptr<QStandardItemModel> modelOf(const Rows &rows)
{
    // The model starts with seven columns and no rows, so an empty `rows` still gives a list of
    // the right width. appendRow() passes ownership of the new items to the model.
    auto model = std::make_unique<QStandardItemModel>(0, 7);
    for (const QStringList &cells : rows) {
        QList<QStandardItem *> items;
        for (const QString &cell : cells)
            items.append(new QStandardItem(cell));
        model->appendRow(items);
    }
    return model;
}

// Returns a marker instead of empty bytes when the file can't be opened, so a missing file fails a
// comparison and is never mistaken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

// Creates the file or truncates an earlier one. The bytes may still be buffered when write()
// returns; the QFile closes on leaving the function, which flushes them before the caller looks at
// the path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The tests share m_dir, and files stay in it from one test to the next. Qt Test runs the slots in
// declaration order, so writesAndReplacesAFile() can expect twice.csv alone:
// unwritablePathsReportAReason(), which adds plain.txt, comes after it.
class CsvExportTest : public QObject {
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void eightBitCharacterSet();
    void writesAndReplacesAFile();
    void unwritablePathsReportAReason_data();
    void unwritablePathsReportAReason();
    void failedWriteKeepsTheEarlierFile_data();
    void failedWriteKeepsTheEarlierFile();

private:
    QTemporaryDir m_dir;
};

void CsvExportTest::bytes_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("expected");
    // No header line is written, so no rows means no bytes at all.
    QTest::newRow("empty list") << Rows {} << QByteArray();
    QTest::newRow("one row") << Rows { { "a.gif", "http://h/a.gif", "10", "01/02/2004 03:04:05 PM", "None", "None",
        "None" } } << QByteArray("a.gif,http://h/a.gif,10,01/02/2004 03:04:05 PM,None,None,None\r\n");
    // Commas in a cell are written as they are, without quoting: this row of seven cells has eight
    // commas, not six.
    QTest::newRow("comma inside fields") << Rows { { "a,b.gif", "http://h/?q=1,2", "0", "None", "None", "None",
        "None" } } << QByteArray("a,b.gif,http://h/?q=1,2,0,None,None,None,None\r\n");
    QTest::newRow("quotes unchanged") << Rows { { "\"x\"", "Cookie:n@h/", "5", "None", "None", "None", "None" } }
                                      << QByteArray("\"x\",Cookie:n@h/,5,None,None,None,None\r\n");
    // Empty cells keep their separators, so a blank row is still six commas and a line end.
    QTest::newRow("empty cells") << Rows { { "name", "", "", "", "", "", "" }, { "", "", "", "", "", "", "" } }
                                 << QByteArray("name,,,,,,\r\n,,,,,,\r\n");
    QTest::newRow("rows in list order") << Rows { { "b", "u2", "2", "None", "None", "None", "None" },
        { "a", "u1", "1", "None", "None", "None", "None" } }
                                        << QByteArray("b,u2,2,None,None,None,None\r\na,u1,1,None,None,None,None\r\n");
}

void CsvExportTest::bytes()
{
    QFETCH(Rows, rows);
    QFETCH(QByteArray, expected);
    const auto model = modelOf(rows);
    QCOMPARE(cacheCsvBytes(*model, plat::AnsiCodePage("UTF-8")), expected);
}

void CsvExportTest::eightBitCharacterSet()
{
    // The e-acute is one byte (E9) in ISO-8859-1 and two in UTF-8. The euro sign has no ISO-8859-1
    // code and becomes "?", while UTF-8 gives it three bytes.
    const auto model
        = modelOf({ { QStringLiteral("caf\u00e9"), QStringLiteral("http://h/\u20ac"), "1", "", "", "", "" } });
    QCOMPARE(cacheCsvBytes(*model, plat::AnsiCodePage("ISO-8859-1")), QByteArray("caf\xe9,http://h/?,1,,,,\r\n"));
    QCOMPARE(
        cacheCsvBytes(*model, plat::AnsiCodePage("UTF-8")), QByteArray("caf\xc3\xa9,http://h/\xe2\x82\xac,1,,,,\r\n"));
    // Leaving out the code page must mean the system's one.
    QCOMPARE(cacheCsvBytes(*model), cacheCsvBytes(*model, plat::systemAnsiCodePage()));
}

void CsvExportTest::writesAndReplacesAFile()
{
    const QString path = m_dir.filePath(QStringLiteral("twice.csv"));
    // Enough rows to need more than one batch of output.
    Rows many;
    for (int i = 0; i < 5000; ++i)
        many.append({ QString::number(i), QStringLiteral("http://h/%1").arg(i), "1", "None", "None", "None", "None" });
    const auto big = modelOf(many);
    // An empty string from writeCacheCsv() means success; otherwise it holds the reason for the
    // failure.
    QCOMPARE(writeCacheCsv(path, *big), QString());
    QCOMPARE(readAll(path), cacheCsvBytes(*big));
    QCOMPARE(readAll(path).count("\r\n"), 5000);

    // One short row over the 5000 earlier ones: bytes left from the longer file would show in the
    // comparison.
    const auto small = modelOf({ { "n", "u", "1", "None", "None", "None", "None" } });
    QCOMPARE(writeCacheCsv(path, *small), QString());
    QCOMPARE(readAll(path), QByteArray("n,u,1,None,None,None,None\r\n"));

    const auto empty = modelOf({});
    QCOMPARE(writeCacheCsv(path, *empty), QString());
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
    // No second file, such as a temporary one, may stay beside the result.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList({ "twice.csv" }));
}

void CsvExportTest::unwritablePathsReportAReason_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("gone/out.csv"));
    QTest::newRow("a folder") << m_dir.path();
    // Only the path is made here; the test body creates plain.txt, which then can't serve as a
    // folder.
    QTest::newRow("below a file") << m_dir.filePath(QStringLiteral("plain.txt/out.csv"));
}

void CsvExportTest::unwritablePathsReportAReason()
{
    QFETCH(QString, path);
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("plain.txt")), "keep"));
    const auto model = modelOf({ { "n", "u", "1", "None", "None", "None", "None" } });
    const QString reason = writeCacheCsv(path, *model);
    QVERIFY(!reason.isEmpty());
    // isFile() is false both for a path that doesn't exist and for a folder, so one check suits
    // all three rows.
    QVERIFY(!QFileInfo(path).isFile());
    QCOMPARE(readAll(m_dir.filePath(QStringLiteral("plain.txt"))), QByteArray("keep"));
}

void CsvExportTest::failedWriteKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("rows");
    // Each row takes 34 bytes plus its number, so 200 rows make 7290 bytes: over the 4096 limit,
    // yet small enough to stay buffered until the end. 2000 rows make 74890.
    QTest::newRow("fails on the last flush") << 200; // fits the file's write buffer
    QTest::newRow("fails while writing") << 2000;
}

void CsvExportTest::failedWriteKeepsTheEarlierFile()
{
    QFETCH(int, rows);
    // A folder of its own for each data row, so the listing at the end isn't disturbed by files in
    // m_dir.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("good.csv"));
    QVERIFY(writeFile(path, "earlier content\r\n"));
    Rows many;
    for (int i = 0; i < rows; ++i)
        many.append({ QString::number(i), "http://h/", "1", "None", "None", "None", "None" });
    const auto model = modelOf(many);
    QString reason;
    {
        // The block confines the limit to the write under test; the earlier file is written before
        // it and the checks come after it.
        const FileSizeLimit limit(4096);
        reason = writeCacheCsv(path, *model);
    }
    QVERIFY(!reason.isEmpty());
    QCOMPARE(readAll(path), QByteArray("earlier content\r\n"));
    // Hidden files are listed too, so a leftover temporary file with a dot name would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "good.csv" }));
}

QTEST_MAIN(CsvExportTest)
#include "csv_export_test.moc"
