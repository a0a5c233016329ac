// The command line's CSV is the Find window's export, byte for byte: the
// same generated home listed by the program's main window, searched in its
// Find window and saved with Save Cache As, against quillet-cache --format csv
// (in the order of the store, where the window sorts by Name).

#include "cli_home.h"
#include "modal_driver.h"

#include "frmFind.h"
#include "frmMain.h"

#include <quillet/host/shown_store.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <optional>

using quillet::viewer::frmFind;
using quillet::viewer::frmMain;

class CliCsvExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameBytesAsTheFindWindow_data();
    void sameBytesAsTheFindWindow();

private:
    QByteArray saveFromFindWindow(const QString &text, bool wholeString, bool caseSensitive);

    clitest::GeneratedHome m_home;
    QTemporaryDir m_out;
    std::optional<quillet::host::ShownStore> m_shown; // the windows' store: this home
};

void CliCsvExportTest::initTestCase()
{
    // The program lists this home; both sides format times in the same zone.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("TZ", "UTC");
    tzset();
    m_shown.emplace(quillet::host::ShownStore::ownHome());
    m_home.addFirefoxCookie("comma,\"quote\",and\ttab");
}

QByteArray CliCsvExportTest::saveFromFindWindow(const QString &text, bool wholeString, bool caseSensitive)
{
    frmMain main;
    main.GetCache();
    main.show();
    frmFind find(main.Nimbrel1(), &main);
    find.setCacheLVW(main.lvwCache());
    find.show();
    find.txtSearchString()->setText(text);
    find.chkMatchWholeString()->setChecked(wholeString);
    find.chkCaseSensitive()->setChecked(caseSensitive);
    QTest::mouseClick(find.cmdFind(), Qt::LeftButton);

    const QString path = m_out.filePath(QStringLiteral("found.csv"));
    QFile::remove(path);
    ModalDriver<QFileDialog> driver([&](QFileDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog &>(dialog).accept();
    });
    find.findChild<QAction *>(QStringLiteral("mnuOptionsSaveAs"))->trigger();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<not saved>");
}

void CliCsvExportTest::sameBytesAsTheFindWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholeString");
    QTest::addColumn<bool>("caseSensitive");
    QTest::newRow("every row") << QString() << false << false;
    QTest::newRow("anywhere") << QStringLiteral(" site1 ") << false << false;
    QTest::newRow("whole name") << QStringLiteral("cookies.sqlite") << true << true;
    QTest::newRow("none") << QStringLiteral("nothing like this") << false << false;
}

void CliCsvExportTest::sameBytesAsTheFindWindow()
{
    QFETCH(QString, text);
    QFETCH(bool, wholeString);
    QFETCH(bool, caseSensitive);
    const QByteArray window = saveFromFindWindow(text, wholeString, caseSensitive);

    // The program starts with all seven types chosen.
    QStringList arguments { QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--find"), text,
        QStringLiteral("--types"),
        QStringLiteral("EditedEntry,OfflineEntry,OnlineEntry,StickyEntry,SparseEntry,Cookies,"
                       "VisitedHistory") };
    if (wholeString)
        arguments << QStringLiteral("--whole-string");
    if (caseSensitive)
        arguments << QStringLiteral("--case-sensitive");
    const clitest::CliRun cli = m_home.run(arguments);
    QCOMPARE(cli.exitCode, 0);
    // The main window shows its rows sorted by Name, and Find keeps that
    // order; the command line streams them in the store's order. The lines
    // are the same bytes, each as often.
    const auto lines = [](const QByteArray &bytes) {
        QList<QByteArray> split = bytes.split('\n');
        std::sort(split.begin(), split.end());
        return split;
    };
    QCOMPARE(cli.out.size(), window.size());
    QCOMPARE(lines(cli.out), lines(window));
    if (text.isEmpty())
        QVERIFY(cli.out.contains("Cookie:comma,\"quote\",and\\ttab@")); // a tab is escaped as text output escapes it
}

QTEST_MAIN(CliCsvExportTest)
#include "tst_cli_csv_export.moc"
