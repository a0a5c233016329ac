// The About window: its texts, its buttons and link, the registry look-up
// GetKeyValue over real hive files, and StartSysInfo starting real programs.

#include "app_info.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "run_time_error.h"
#include "system_info_defaults.h"
#include "viewer_fixture.h"

#include <registry/registry.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using quillet::viewer::frmAbout;

namespace {

// "hex(<type>):" and the bytes, for a hive file.
QString hexValue(int type, const QByteArray &data)
{
    // Gives two lower-case hex digits for each byte: type 1 with "abc" becomes hex(1):61,62,63.
    // The cast to unsigned char stops a byte such as 0xff from being sign-extended. Empty data
    // leaves nothing after the colon, which is how the zero-length rows are written.
    QStringList bytes;
    for (char byte : data)
        bytes << QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0'));
    return QStringLiteral("hex(%1):%2").arg(type).arg(bytes.join(QLatin1Char(',')));
}

// Replaces the whole hive, so a row sees just its own keys. The QFile destructor closes the file
// on return, which puts the text on disk before a look-up reads it.
void writeHive(const QString &folder, const QString &text)
{
    QFile file(folder + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A shell script that writes `name` and then its arguments, one a line, to `marker`.
void writeProgram(const QString &path, const QString &marker, const QString &name = QStringLiteral("program"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // "$@" keeps the argument boundaries and the brackets make them visible: --report "two words"
    // is written as [--report] and [two words]. The braces send the output of all the echoes
    // through one redirection, and the quotes round the marker allow spaces in its path.
    file.write(QStringLiteral("#!/bin/sh\n{ echo %2; for a in \"$@\"; do echo \"[$a]\"; done; } > '%1'\n")
                   .arg(marker, name)
                   .toUtf8());
    file.close();
    // Without the execute permission the system would refuse to start the script.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Records and closes the message boxes that open while it lives.
class MessageWatcher {
public:
    MessageWatcher()
    {
        // A message box blocks its caller in a nested event loop, and this timer keeps firing
        // there, so the box can be dealt with while the tested call is still waiting. The
        // connection ends with m_timer, a member, so the captured this cannot outlive the watcher.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << box->text();
                titles << box->windowTitle();
                // Box properties are read before the click below, because the click closes the
                // box. Plain means no icon and OK as the sole button.
                plain = box->icon() == QMessageBox::NoIcon && box->standardButtons() == QMessageBox::Ok;
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(0);
    }
    QStringList messages;
    QStringList titles;
    bool plain = false;

private:
    QTimer m_timer;
};

// How a GetKeyValue call ended: it returned true, returned false, or threw a RunTimeError.
enum class Outcome { True, False, Raises };

// Takes the addresses the desktop's URL opener is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Keeps a reference to the caller's list, so that list must outlive the catcher.
    explicit UrlCatcher(QList<QUrl> &opened)
        : m_opened(opened)
    {
    }

public slots:
    // QDesktopServices calls its handler by name through the meta-object system, so this has to
    // stay a slot and keep the name given to setUrlHandler.
    void open(const QUrl &url) { m_opened << url; }

private:
    QList<QUrl> &m_opened;
};

} // namespace

// Lets QTest store an Outcome in a data column and fetch it back.
Q_DECLARE_METATYPE(Outcome)

class FrmAboutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row. The hive file
    // goes and the registry object is rebuilt, so a value seeded in memory by one test cannot
    // reach the next. Other files in the folder stay.
    void init()
    {
        QVERIFY(m_folder.isValid());
        QFile::remove(m_folder.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.reg")));
        m_registry = std::make_unique<plat::Registry>(m_folder.path());
    }

    void texts()
    {
        frmAbout about(*m_registry, nullptr);
        QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About Quillet"));
        const auto label = [&](const char *name) { return about.findChild<QLabel *>(QString::fromLatin1(name)); };
        QCOMPARE(label("lblTitle")->text(), QStringLiteral("Quillet"));
        QCOMPARE(label("lblVersion")->text(), QStringLiteral("Version 1.2.2"));
        // The description is two paragraphs parted by one blank line with CRLF endings; the checks
        // below also demand that neither paragraph is empty or holds a line break of its own.
        const QStringList description = label("lblDescription")->text().split(QStringLiteral("\r\n\r\n"));
        QCOMPARE(description.size(), 2);
        QVERIFY(!description[0].isEmpty() && !description[1].isEmpty());
        QVERIFY(!description[0].contains(QLatin1Char('\n')) && !description[1].contains(QLatin1Char('\n')));
        QVERIFY(!label("Label1")->text().isEmpty());
        QVERIFY(!label("lblDisclaimer")->text().isEmpty());
        QCOMPARE(label("lblLink")->text(), QString::fromLatin1(quillet::viewer::kProjectAddress));
        QCOMPARE(label("lblLink")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(label("lblLink")->font().italic());
        QVERIFY(!label("picIcon")->pixmap().isNull());
        QCOMPARE(
            about.findChild<QPushButton *>(QStringLiteral("cmdSysInfo"))->text(), QStringLiteral("&System Info..."));
        QVERIFY(about.findChild<QPushButton *>(QStringLiteral("cmdOK"))->isDefault());
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(about.minimumSize(), about.maximumSize());
    }

    void enterAndEscapeClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void enterAndEscapeClose()
    {
        QFETCH(int, key);
        frmAbout about(*m_registry, nullptr);
        // Queued before exec, which blocks: the key press is then delivered from inside the
        // dialog's own event loop. Escape would end a stock QDialog as Rejected, so the Accepted
        // result below shows that it goes through OK here.
        QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key(key)); });
        QCOMPARE(about.exec(), int(QDialog::Accepted)); // both press OK
        QVERIFY(!about.isVisible());
    }

    void linkOpensTheProjectAddress()
    {
        QList<QUrl> opened;
        UrlCatcher catcher(opened);
        // Diverts https addresses to the catcher, so the click is recorded and no browser opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        frmAbout about(*m_registry, nullptr);
        about.show();
        QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("lblLink")), Qt::LeftButton);
        // Removed before the comparisons, since a failing QCOMPARE returns at once and would leave
        // the handler registered for a destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(opened, QList<QUrl> { QUrl(QString::fromLatin1(quillet::viewer::kProjectAddress)) });
        QVERIFY(about.isVisible());
    }

    void helpMenuOpensItOverTheMainWindow()
    {
        quillet::test_support::FixtureStore store;
        quillet::viewer::frmMain window;
        window.setRegistryFolder(m_folder.path());
        QWidget *owner = nullptr;
        // Triggering the action blocks while the window is modal, so this runs in the nested loop,
        // notes the parent and closes the window. If another widget or none is modal, owner stays
        // null and the comparison below fails.
        QTimer::singleShot(0, &window, [&] {
            if (auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget())) {
                owner = about->parentWidget();
                about->reject();
            }
        });
        window.findChild<QAction *>(QStringLiteral("mnuHelpAbout"))->trigger();
        QCOMPARE(owner, &window);
        QCOMPARE(store.source->listings, 0); // nothing follows the window
    }

    void getKeyValue_data()
    {
        QTest::addColumn<QString>("hive");
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("keyVal");

        const QString key = QStringLiteral("[SOFTWARE\\Test]\n");
        // Builds a complete hive with a single value named v, so each row varies just the type and
        // the bytes.
        const auto value = [&](int type, const QByteArray &data) {
            return key + QStringLiteral("\"v\"=") + hexValue(type, data) + QLatin1Char('\n');
        };
        // These two lengths sit on either side of the 1024-byte limit once a closing NUL is
        // counted.
        const QString x1023(1023, QLatin1Char('x'));
        const QString x1024(1024, QLatin1Char('x'));
        // Puts an access mask on the parent key. The last two rows show its effect: a child
        // without a mask of its own is refused, while a child that sets its own can be opened.
        const QString readOnly = QStringLiteral("[SOFTWARE]\n@access=0x20019\n");

        // The _qba suffix keeps the NUL as a fourth byte; a plain "abc" literal converted to
        // QByteArray would stop before it.
        QTest::newRow("string with its NUL") << value(1, "abc\0"_qba) << "SOFTWARE\\Test"
                                             << "v" << Outcome::True << "abc";
        QTest::newRow("string without NUL") << value(1, "abc") << "SOFTWARE\\Test"
                                            << "v" << Outcome::True << "abc";
        QTest::newRow("only one NUL dropped") << value(1, "a\0\0"_qba) << "SOFTWARE\\Test"
                                              << "v" << Outcome::True << QString(QStringLiteral("a") + QChar(0));
        // 1023 characters and the NUL make exactly 1024 bytes, which still fits.
        QTest::newRow("1024 bytes with NUL") << value(1, x1023.toLatin1() + '\0') << "SOFTWARE\\Test"
                                             << "v" << Outcome::True << x1023;
        QTest::newRow("1024 bytes without NUL") << value(1, x1024.toLatin1()) << "SOFTWARE\\Test"
                                                << "v" << Outcome::True << x1024;
        // 1025 bytes: the NUL counts towards the limit although it would be dropped from the text.
        // The look-up fails and KeyVal is emptied.
        QTest::newRow("more than 1024 bytes") << value(1, x1024.toLatin1() + '\0') << "SOFTWARE\\Test"
                                              << "v" << Outcome::False << "";
        QTest::newRow("names in other letter case") << value(1, "abc") << "software\\TEST"
                                                    << "V" << Outcome::True << "abc";
        QTest::newRow("missing value") << value(1, "abc") << "SOFTWARE\\Test"
                                       << "w" << Outcome::False << "";
        QTest::newRow("missing key") << value(1, "abc") << "SOFTWARE\\Other"
                                     << "v" << Outcome::False << "";
        QTest::newRow("no hive at all") << ""
                                        << "SOFTWARE\\Test"
                                        << "v" << Outcome::False << "";
        // The one row that raises. KeyVal keeps what the caller put in it, unlike the failing rows
        // above, which empty it.
        QTest::newRow("zero-length data raises") << value(1, "") << "SOFTWARE\\Test"
                                                 << "v" << Outcome::Raises << "caller's";
        // A type that is not converted still counts as success, but KeyVal is left untouched, so a
        // true result alone does not prove that KeyVal was filled.
        QTest::newRow("expandable string keeps KeyVal") << value(2, "%PATH%\0"_qba) << "SOFTWARE\\Test"
                                                        << "v" << Outcome::True << "caller's";
        QTest::newRow("binary keeps KeyVal") << value(3, "\x01\x02"_qba) << "SOFTWARE\\Test"
                                             << "v" << Outcome::True << "caller's";
        // The bytes are stored lowest first, so 04 03 02 01 reads as 01020304.
        QTest::newRow("number 01020304") << value(4, "\x04\x03\x02\x01"_qba) << "SOFTWARE\\Test"
                                         << "v" << Outcome::True << "&h01020304";
        // The bytes 05 01 00 00 make 00000105. The zero top byte disappears, while the lower ones
        // keep two digits each: 00, 01, 05 gives &h000105.
        QTest::newRow("number 00000105, zero top byte cut") << value(4, "\x05\x01\x00\x00"_qba) << "SOFTWARE\\Test"
                                                            << "v" << Outcome::True << "&h000105";
        QTest::newRow("number with high bytes") << value(4, "\xff\x00\x80\x7f"_qba) << "SOFTWARE\\Test"
                                                << "v" << Outcome::True << "&h7F8000FF";
        QTest::newRow("key without write rights") << readOnly + value(1, "abc") << "SOFTWARE\\Test"
                                                  << "v" << Outcome::False << "";
        QTest::newRow("rights given back below")
            << readOnly + key + QStringLiteral("@access=0xf003f\n\"v\"=") + hexValue(1, "abc") + QLatin1Char('\n')
            << "SOFTWARE\\Test"
            << "v" << Outcome::True << "abc";
    }
    void getKeyValue()
    {
        QFETCH(QString, hive);
        QFETCH(QString, keyName);
        QFETCH(QString, valueName);
        QFETCH(Outcome, outcome);
        QFETCH(QString, keyVal);
        writeHive(m_folder.path(), hive);
        frmAbout about(*m_registry, nullptr);

        // A recognisable starting text lets the rows tell a KeyVal that was left alone from one
        // that was emptied.
        QString KeyVal = QStringLiteral("caller's");
        // Stays at Raises unless the call returns: when it throws, the assignment below is skipped
        // and the empty handler just lets the comparison go on.
        Outcome got = Outcome::Raises;
        try {
            got = about.GetKeyValue(plat::HKEY_LOCAL_MACHINE, keyName, valueName, KeyVal) ? Outcome::True
                                                                                          : Outcome::False;
        } catch (const quillet::viewer::RunTimeError &) {
        }
        QCOMPARE(got, outcome);
        QCOMPARE(KeyVal, keyVal);
        QCOMPARE(m_registry->openKeys(), std::size_t { 0 }); // closed on every path
    }

    void startSysInfo_data()
    {
        QTest::addColumn<QString>("hive");
        QTest::addColumn<bool>("message");
        QTest::addColumn<QString>("started"); // what the started program wrote, or "-" when nothing starts

        // Data functions run before init, so this may use m_folder, which lives as long as the
        // test object, but not m_registry.
        const QString dir = m_folder.path();
        // Both prefixes end right after the equals sign; a row completes them with a value and its
        // line end.
        const QString step1 = QStringLiteral("[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=");
        const QString step2 = QStringLiteral("[SOFTWARE\\Microsoft\\Shared Tools Location]\n\"MSINFO\"=");
        const auto text = [](const QString &s) { return hexValue(1, s.toUtf8() + '\0') + QLatin1Char('\n'); };
        const QString workingStep2 = step2 + text(dir + QStringLiteral("/loc"));

        // The quotes keep the space in "sys info" inside the program path; the rest is passed on
        // as two arguments.
        QTest::newRow("step 1 command line with arguments")
            << step1 + text(QLatin1Char('"') + dir + QStringLiteral("/sys info/run.sh\" --report \"two words\""))
            << false << "run.sh\n[--report]\n[two words]";
        // Step 2 would work here, yet the message is expected: once step 1 yields a text, a failed
        // start does not fall back to step 2.
        QTest::newRow("step 1 names no program")
            << step1 + text(dir + QStringLiteral("/missing-program")) + workingStep2 << true << "-";
        // The data is a lone NUL, so the look-up succeeds with an empty text, which differs from
        // the zero-length row below that raises.
        QTest::newRow("step 1 empty text") << step1 + text(QString()) << true << "-";
        QTest::newRow("step 2 folder holds the program") << workingStep2 << false << "MSINFO32.EXE";
        QTest::newRow("step 2 folder lacks the program") << step2 + text(dir + QStringLiteral("/empty")) << true << "-";
        QTest::newRow("step 2 program hidden") << step2 + text(dir + QStringLiteral("/.hidden")) << true << "-";
        QTest::newRow("both values missing") << "" << true << "-";
        QTest::newRow("step 1 zero length: message at once, step 2 not tried")
            << step1 + hexValue(1, "") + QLatin1Char('\n') + workingStep2 << true << "-";
        // The look-up reports success without filling in a text, so step 2 is passed over even
        // though it would work.
        QTest::newRow("step 1 expandable string: step 2 not read")
            << step1 + hexValue(2, "x\0"_qba) + QLatin1Char('\n') + workingStep2 << true << "-";
        // Read as the text &h000001, which names no program.
        QTest::newRow("step 1 a number") << step1 + hexValue(4, "\x01\x00\x00\x00"_qba) + QLatin1Char('\n') << true
                                         << "-";
        // A refused key makes the look-up return false, the case in which step 2 gets its turn.
        QTest::newRow("step 1 key refuses the rights asked: step 2 used")
            << QStringLiteral("[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n@access=0x20019\n\"PATH\"=")
                + text(dir + QStringLiteral("/sys info/run.sh")) + workingStep2
            << false << "MSINFO32.EXE";
    }
    void startSysInfo()
    {
        QFETCH(QString, hive);
        QFETCH(bool, message);
        QFETCH(QString, started);
        const QString dir = m_folder.path();
        const QString marker = dir + QStringLiteral("/started");
        // Output left by an earlier row would otherwise satisfy the wait below.
        QFile::remove(marker);
        QVERIFY(QDir(dir).mkpath(QStringLiteral("sys info")));
        QVERIFY(QDir(dir).mkpath(QStringLiteral("empty")));
        writeProgram(dir + QStringLiteral("/sys info/run.sh"), marker, QStringLiteral("run.sh"));
        // On Unix a backslash is an ordinary character, so this is one file named loc\MSINFO32.EXE
        // directly in the folder. It matches the registry's folder text joined to the program name
        // by a backslash.
        writeProgram(dir + QStringLiteral("/loc\\MSINFO32.EXE"), marker, QStringLiteral("MSINFO32.EXE"));
        // The file exists and can run, but its name begins with a dot, which makes it hidden; the
        // row expects it to be treated as absent.
        writeProgram(dir + QStringLiteral("/.hidden\\MSINFO32.EXE"), marker, QStringLiteral("hidden"));
        writeHive(dir, hive);

        frmAbout about(*m_registry, nullptr);
        about.show();
        {
            // Must exist before the call, because a message box would block StartSysInfo with
            // nobody to close it. An unexpected box is closed too and then shows up in the
            // empty-list comparison.
            MessageWatcher watcher;
            about.StartSysInfo();
            if (message) {
                QCOMPARE(watcher.messages, QStringList { "System Information Is Unavailable At This Time" });
                QCOMPARE(watcher.titles, QStringList { "Quillet" });
                QVERIFY(watcher.plain);
            } else {
                QCOMPARE(watcher.messages, QStringList());
            }
        }
        if (started != QLatin1String("-")) {
            // The program runs on its own: wait for what it writes.
            const auto written = [&marker] {
                // A file that does not exist yet reads as empty text, so the wait simply goes on,
                // for up to ten seconds.
                QFile file(marker);
                return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            };
            QTRY_VERIFY_WITH_TIMEOUT(written().endsWith(QLatin1Char('\n')), 10000);
            QCOMPARE(written().trimmed(), started);
        }
        QVERIFY(about.isVisible()); // the window stays open in every case
        QCOMPARE(m_registry->openKeys(), std::size_t { 0 });
    }

    void seedingNamesAnInstalledProgram()
    {
        const QString bin = m_folder.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QByteArray savedPath = qgetenv("PATH");
        // Limits the search path to an empty folder, so programs installed on the machine cannot
        // influence the result.
        qputenv("PATH", bin.toUtf8());
        // Puts the path back on each way out, including the early return of a failed check.
        const auto restore = qScopeGuard([&] { qputenv("PATH", savedPath); });

        frmAbout about(*m_registry, nullptr);
        QString commandLine;
        quillet::viewer::seedSystemInfoTool(*m_registry); // nothing installed: nothing offered
        QVERIFY(!about.GetKeyValue(plat::HKEY_LOCAL_MACHINE, QString::fromLatin1(quillet::viewer::kSysInfoKey),
            QStringLiteral("PATH"), commandLine));

        // This program is looked for but not started here, so its output may go nowhere.
        writeProgram(bin + QStringLiteral("/gnome-system-monitor"), QStringLiteral("/dev/null"));
        quillet::viewer::seedSystemInfoTool(*m_registry);
        QVERIFY(about.GetKeyValue(plat::HKEY_LOCAL_MACHINE, QString::fromLatin1(quillet::viewer::kSysInfoKey),
            QStringLiteral("PATH"), commandLine));
        QCOMPARE(commandLine, bin + QStringLiteral("/gnome-system-monitor"));
        // The offer lives in memory only: no hive file is written.
        QVERIFY(QDir(m_folder.path()).entryList({ QStringLiteral("*.reg") }, QDir::Files).isEmpty());

        // A command line the user's registry names wins over the offer.
        writeHive(m_folder.path(),
            QStringLiteral("[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=")
                + hexValue(1, QByteArray("/usr/bin/hardinfo", 18)) + QStringLiteral("\n"));
        QVERIFY(about.GetKeyValue(plat::HKEY_LOCAL_MACHINE, QString::fromLatin1(quillet::viewer::kSysInfoKey),
            QStringLiteral("PATH"), commandLine));
        // The value was written as 17 characters and a closing NUL, 18 bytes in all; the look-up
        // drops the NUL.
        QCOMPARE(commandLine, QStringLiteral("/usr/bin/hardinfo"));
    }

private:
    // One folder serves the whole run and is deleted with the test object.
    QTemporaryDir m_folder;
    // Replaced by init. The windows hold on to it by reference, so they are locals that end before
    // the next replacement.
    std::unique_ptr<plat::Registry> m_registry;
};

// Supplies a QApplication, which widgets need. The .moc include below is required because classes
// with Q_OBJECT are defined in this source file.
QTEST_MAIN(FrmAboutTest)
#include "tst_frmAbout.moc"
