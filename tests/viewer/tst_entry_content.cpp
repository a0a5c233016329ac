// Looking inside entries through the real windows and the real control, over
// a home with a Chromium profile holding coded content, cookies and visited
// addresses: Properties, Save As and Save To Folder on the main list and on
// the Find window's results, the commands disabled where there is no content,
// and a long save shown with its progress and cancelled.

#include "cache_list_model.h"
#include "entry_content_commands.h"
#include "folder_opener.h"
#include "frmFind.h"
#include "frmMain.h"
#include "frmProperties.h"
#include "report_list_view.h"
#include "simple_status_bar.h"

#include "modal_driver.h"
#include "window_rows.h"
#include <chromium_fixture.h>
#include <content_encoders.h>
#include <file_size_limit.h>
#include <scoped_environment.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <home_generator.h>
#include <quillet/nimbrel.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using quillet::test_support::action;
using quillet::test_support::listEveryKind;
using quillet::test_support::ScopedHome;
using quillet::test_support::TempTree;
using quillet::viewer::CacheListModel;
using quillet::viewer::EntryContentCommands;
using quillet::viewer::frmFind;
using quillet::viewer::frmMain;
using quillet::viewer::frmProperties;
using quillet::viewer::ReportList;
namespace com = quillet::com;
namespace nimbrel = quillet::nimbrel;
namespace support = quillet::test_support;

namespace {

const std::string kSite = "http://127.0.0.1:8080";

std::string sampleScript()
{
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += "let n" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return text;
}

// A generated Chromium profile (cookies, visited addresses, cached content)
// plus entries whose content the tests know.
struct ContentHome {
    ContentHome()
    {
        quillet::generator::HomeProfiles().chromium({ 4, 3, 3 }).generate(tree.root());
        support::ChromiumProfileFixture profile(tree.root() + "/.config", tree.root() + "/.cache");
        const auto key = [](const std::string &url) { return "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url; };
        profile.addCacheEntry({ key(kSite + "/app.js"), support::gzipEncoded(script),
            { "HTTP/1.1 200 OK", "Content-Type: text/javascript", "Content-Encoding: gzip" }, support::kFixtureTime1601,
            {} });
        profile.addCacheEntry(
            { key(kSite + "/lib/app.js"), script, { "HTTP/1.1 200 OK" }, support::kFixtureTime1601, {} });
        scoped = std::make_unique<ScopedHome>(tree.root());
    }
    const std::string script = sampleScript();
    TempTree tree;
    std::unique_ptr<ScopedHome> scoped;
};

// Two cached bodies of exactly the size above which saving shows its progress.
struct LargeContentHome {
    LargeContentHome()
    {
        support::ChromiumProfileFixture profile(tree.root() + "/.config", tree.root() + "/.cache");
        for (std::size_t i = 0; i < std::size(bodies); ++i) {
            bodies[i].resize(EntryContentCommands::kProgressThreshold);
            for (std::size_t at = 0; at < bodies[i].size(); ++at)
                bodies[i][at] = static_cast<char>((at * 131 + at / 4093 + i * 17) & 0xFF);
            profile.addCacheEntry({ "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url(i), bodies[i],
                { "HTTP/1.1 200 OK", "Content-Length: " + std::to_string(bodies[i].size()) }, support::kFixtureTime1601,
                {} });
        }
        scoped = std::make_unique<ScopedHome>(tree.root());
    }
    static std::string url(std::size_t i) { return kSite + "/media/large-" + std::to_string(i) + ".bin"; }
    std::string bodies[2];
    TempTree tree;
    std::unique_ptr<ScopedHome> scoped;
};

// Small cached bodies, one more than a save shows its progress for from its start.
struct ManyEntriesHome {
    ManyEntriesHome()
    {
        support::ChromiumProfileFixture profile(tree.root() + "/.config", tree.root() + "/.cache");
        for (std::size_t i = 0; i < count; ++i)
            profile.addCacheEntry({ "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url(i), "body " + std::to_string(i),
                { "HTTP/1.1 200 OK" }, support::kFixtureTime1601, {} });
        scoped = std::make_unique<ScopedHome>(tree.root());
    }
    static std::string url(std::size_t i) { return kSite + "/many/entry-" + std::to_string(i) + ".txt"; }
    const std::size_t count = EntryContentCommands::kProgressEntries + 1;
    TempTree tree;
    std::unique_ptr<ScopedHome> scoped;
};

// Selects the rows whose address satisfies `wanted`; returns how many.
int selectRows(ReportList &list, const CacheListModel &model, const std::function<bool(const QString &)> &wanted)
{
    list.selectionModel()->clearSelection();
    int count = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (wanted(model.text(row, CacheListModel::InternetAddress))) {
            list.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ++count;
        }
    }
    return count;
}

bool is(const QString &address, const std::string &url)
{
    return address == QString::fromStdString(url);
}

// Shows `window` listing every kind with the row of the site's app.js
// selected; returns how many rows that selected.
int showWithTheScriptSelected(frmMain &window)
{
    window.show();
    listEveryKind(window);
    return selectRows(
        *window.lvwCache(), *window.cacheList(), [](const QString &a) { return is(a, kSite + "/app.js"); });
}

// Answers the folder chooser of Save Cached Content To Folder with `folder`,
// typed as a user would: the dialog's own view of the folders fills in later
// and must not decide the answer.
void chooseFolder(QFileDialog &chooser, const QString &folder)
{
    chooser.setDirectory(folder);
    chooser.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(folder);
    static_cast<QDialog &>(chooser).accept();
}

// The access key of a menu entry: the character after a single "&".
QChar accessKey(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

// The entries of `menu` without an access key, and those sharing one.
QStringList clashingKeys(const QMenu &menu)
{
    QMap<QChar, QStringList> byKey;
    QStringList wrong;
    for (const QAction *entry : menu.actions()) {
        if (entry->isSeparator())
            continue;
        const QChar key = accessKey(entry->text());
        if (key.isNull())
            wrong << entry->text() + QStringLiteral(" has none");
        else
            byKey[key] << entry->text();
    }
    for (const QStringList &texts : std::as_const(byKey)) {
        if (texts.size() > 1)
            wrong << texts.join(QStringLiteral(" and ")) + QStringLiteral(" share one");
    }
    return wrong;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class EntryContentTest : public QObject {
    Q_OBJECT

private slots:
    void commandsFollowTheSelection()
    {
        ContentHome home;
        frmMain window;
        window.show();
        listEveryKind(window);
        ReportList &list = *window.lvwCache();
        const CacheListModel &model = *window.cacheList();
        const char *contentCommands[] = { "mnuEditProperties", "mnuEditSaveContentAs", "mnuEditSaveContentToFolder" };

        QCOMPARE(selectRows(list, model, [](const QString &a) { return a.startsWith(QLatin1String("Cookie:")); }), 3);
        for (const char *name : contentCommands)
            QVERIFY2(!action(window, name)->isEnabled(), name);
        QVERIFY(action(window, "mnuEditCopyAddress")->isEnabled());
        QVERIFY(selectRows(list, model, [](const QString &a) { return a.startsWith(QLatin1String("Visited:")); }) > 0);
        for (const char *name : contentCommands)
            QVERIFY2(!action(window, name)->isEnabled(), name);

        QCOMPARE(selectRows(list, model, [](const QString &a) { return is(a, kSite + "/app.js"); }), 1);
        for (const char *name : contentCommands)
            QVERIFY2(action(window, name)->isEnabled(), name);
        QVERIFY(action(window, "mnuEditOpenFolder")->isEnabled());
        action(window, "mnuEditCopyAddress")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(kSite + "/app.js"));

        // Several rows: only the folder save, which leaves out what has no content.
        QVERIFY(selectRows(list, model, [](const QString &a) {
            return a.contains(QLatin1String("app.js")) || a.startsWith(QLatin1String("Cookie:"));
        }) == 5);
        QVERIFY(!action(window, "mnuEditProperties")->isEnabled());
        QVERIFY(!action(window, "mnuEditSaveContentAs")->isEnabled());
        QVERIFY(action(window, "mnuEditSaveContentToFolder")->isEnabled());

        // The same commands are in the Edit menu and the list's context menu.
        const QMenu *edit = window.menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit"));
        QVERIFY(edit->actions().contains(action(window, "mnuEditSaveContentAs")));
        // The context menu has the window's Delete above them.
        const QMenu *context = list.findChild<QMenu *>(QStringLiteral("mnuEntryContext"));
        QCOMPARE(context->actions().size(), 7);
        QCOMPARE(context->actions().constFirst(), action(window, "mnuFileDeleteCache"));
        QVERIFY(context->actions().at(1)->isSeparator());
    }

    // Within each menu the entries have access keys of their own; the list's
    // context menu deletes with the window's own Delete command.
    void everyMenuEntryHasItsOwnKeyAndTheContextMenuDeletes()
    {
        ContentHome home;
        frmMain window;
        window.show();
        listEveryKind(window);
        std::vector<std::pair<QString, const QMenu *>> menus = {
            { "main Edit", window.menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit")) },
            { "main list", window.lvwCache()->findChild<QMenu *>(QStringLiteral("mnuEntryContext")) },
        };
        QAction *findDelete = nullptr;
        const QMenu *findContext = nullptr;
        ModalDriver<frmFind> find([&](frmFind &dialog) {
            menus.emplace_back("Find Edit", dialog.findChild<QMenu *>(QStringLiteral("mnuDelete")));
            findContext = dialog.lvwResults()->findChild<QMenu *>(QStringLiteral("mnuEntryContext"));
            menus.emplace_back("Find list", findContext);
            findDelete = action(dialog, "mnuEditDelete");
            for (const auto &[name, menu] : menus) {
                QVERIFY2(menu != nullptr, qPrintable(name));
                const QStringList clashes = clashingKeys(*menu);
                QVERIFY2(clashes.isEmpty(), qPrintable(name + QStringLiteral(": ") + clashes.join(u',')));
            }
            QCOMPARE(findContext->actions().constFirst(), findDelete);
            action(dialog, "mnuOptionsClose")->trigger();
        });
        window.FindFiles();
        QCOMPARE(find.seen(), 1);
        QCOMPARE(menus.size(), std::size_t { 4 });

        // Delete from the context menu: the row's entry goes, as from the toolbar.
        const QMenu *context = menus[1].second;
        QCOMPARE(selectRows(*window.lvwCache(), *window.cacheList(),
                     [](const QString &a) { return is(a, kSite + "/lib/app.js"); }),
            1);
        context->actions().constFirst()->trigger();
        QCOMPARE(selectRows(*window.lvwCache(), *window.cacheList(),
                     [](const QString &a) { return is(a, kSite + "/lib/app.js"); }),
            0);
        QCOMPARE(selectRows(*window.lvwCache(), *window.cacheList(),
                     [](const QString &a) { return is(a, kSite + "/app.js"); }),
            1);
    }

    void propertiesShowsTheHeadAndAPreview()
    {
        ContentHome home;
        frmMain window;
        QCOMPARE(showWithTheScriptSelected(window), 1);
        ModalDriver<frmProperties> driver([&](frmProperties &dialog) {
            QCOMPARE(
                dialog.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(), QStringLiteral("HTTP/1.1 200 OK"));
            // The application, profile and store on lines of their own, and
            // the site the content was cached for.
            const auto label = [&](const char *name) {
                const auto *found = dialog.findChild<QLabel *>(QLatin1String(name));
                return found != nullptr ? found->text() : QStringLiteral("<none>");
            };
            QCOMPARE(label("lblApplication"), QStringLiteral("Chromium"));
            QCOMPARE(label("lblProfile"), QStringLiteral("Default"));
            QCOMPARE(label("lblStore"), QStringLiteral("cache"));
            QCOMPARE(label("lblCachedFor"), QStringLiteral("http://127.0.0.1"));
            const auto *form = dialog.findChild<QFormLayout *>();
            QVERIFY(form != nullptr);
            for (int row = 0; row < form->rowCount(); ++row) {
                const auto *caption = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
                QVERIFY(caption != nullptr);
                QVERIFY2(!caption->text().contains(QLatin1String("Kept")), qPrintable(caption->text()));
            }
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblPath"))->text().endsWith(QLatin1String("_0")));
            QVERIFY(dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtHeaders"))
                        ->toPlainText()
                        .contains(QLatin1String("Content-Encoding: gzip")));
            QVERIFY(dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtPreview"))
                        ->toPlainText()
                        .startsWith(QLatin1String("let n0 = 0;\nlet n1 = 1;")));
        });
        action(window, "mnuEditProperties")->trigger();
        QCOMPARE(driver.seen(), 1);
    }

    void saveAsAndSaveToFolderOnBothLists()
    {
        ContentHome home;
        // The browser's files; the file dialog keeps its own settings elsewhere in the home.
        const auto browserFiles = [&] {
            return std::make_pair(quillet::test_support::treeDigest(home.tree.path(".config/chromium")),
                quillet::test_support::treeDigest(home.tree.path(".cache/chromium")));
        };
        const auto digest = browserFiles();
        QTemporaryDir out;
        frmMain window;
        QCOMPARE(showWithTheScriptSelected(window), 1);
        ModalDriver<QFileDialog> saveAs([&](QFileDialog &dialog) {
            QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("app.js"));
            dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(out.path() + "/chosen.js");
            static_cast<QDialog &>(dialog).accept();
        });
        action(window, "mnuEditSaveContentAs")->trigger();
        QCOMPARE(saveAs.seen(), 1);
        QCOMPARE(fileBytes(out.path() + "/chosen.js"), QByteArray::fromStdString(home.script));

        // From the Find window's results: both app.js under two names, the cookies left out.
        const QString folder = out.path() + "/folder";
        QVERIFY(QDir().mkpath(folder));
        int selected = 0;
        bool singleSaveOffered = true;
        int chooserSeen = 0;
        ModalDriver<frmFind> find([&](frmFind &dialog) {
            dialog.txtSearchString()->setText(QStringLiteral("app.js"));
            QTest::mouseClick(dialog.cmdFind(), Qt::LeftButton);
            selected = selectRows(*dialog.lvwResults(), *dialog.results(),
                [](const QString &a) { return a.endsWith(QLatin1String("/app.js")); });
            singleSaveOffered = action(dialog, "mnuEditSaveContentAs")->isEnabled();
            ModalDriver<QFileDialog> toFolder([&](QFileDialog &chooser) { chooseFolder(chooser, folder); });
            action(dialog, "mnuEditSaveContentToFolder")->trigger();
            chooserSeen = toFolder.seen();
            action(dialog, "mnuOptionsClose")->trigger();
        });
        window.FindFiles();
        QCOMPARE(find.seen(), 1);
        QCOMPARE(selected, 2);
        QVERIFY(!singleSaveOffered);
        QCOMPARE(chooserSeen, 1);
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList { "app (2).js", "app.js" }));
        for (const QString &name : files)
            QCOMPARE(fileBytes(folder + "/" + name), QByteArray::fromStdString(home.script));
        QVERIFY(browserFiles() == digest);
    }

    // Save As over a file the user chose to replace: a save whose writing
    // fails part way leaves that file as it was and nothing beside it; one
    // that completes replaces it.
    void saveAsReplacesTheChosenFileOnlyWhenWhole()
    {
        ContentHome home;
        QTemporaryDir out;
        const QString chosen = out.path() + "/chosen.js";
        QFile old(chosen);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        frmMain window;
        QCOMPARE(showWithTheScriptSelected(window), 1);
        const auto saveAs = [&](QString *message) {
            ModalDriver<QFileDialog> dialog([&](QFileDialog &d) {
                d.setOption(QFileDialog::DontConfirmOverwrite); // as if the user said Yes
                d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(chosen);
                static_cast<QDialog &>(d).accept();
            });
            ModalDriver<QMessageBox> box([&](QMessageBox &b) {
                *message = b.text();
                b.accept();
            });
            action(window, "mnuEditSaveContentAs")->trigger();
            QCOMPARE(dialog.seen(), 1);
        };

        QVERIFY(home.script.size() > 100);
        QString message;
        {
            const quillet::test_support::FileSizeLimit limit(home.script.size() / 2);
            saveAs(&message);
        }
        QVERIFY2(message.startsWith(QStringLiteral("chosen.js was not saved")), qPrintable(message));
        QCOMPARE(fileBytes(chosen), QByteArray("old"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "chosen.js" });

        message.clear();
        saveAs(&message);
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(fileBytes(chosen), QByteArray::fromStdString(home.script));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "chosen.js" });
    }

    // Up to the threshold a save runs without a progress window; above it the
    // window shows, and its Cancel stops the save in the middle of an entry:
    // the entries saved before are whole, and the one being written leaves no
    // file behind.
    void longSaveShowsProgressAndCancels()
    {
        LargeContentHome home;
        QTemporaryDir out;
        frmMain window;
        window.show();
        listEveryKind(window);
        ReportList &list = *window.lvwCache();
        const CacheListModel &model = *window.cacheList();

        // Watches for the progress window while the save runs; cancels with
        // its button once more than half of the second entry is written.
        struct Watch {
            bool shown = false;
            QString button;
            int cancelledAt = -1;
        } watch;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, &window, [&] {
            auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("dlgSaveProgress"));
            if (progress == nullptr || !progress->isVisible())
                return;
            watch.shown = true;
            auto *cancel = progress->findChild<QPushButton *>();
            QVERIFY(cancel != nullptr);
            watch.button = cancel->text();
            if (watch.cancelledAt < 0 && progress->value() >= 750) {
                watch.cancelledAt = progress->value();
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        poll.start();

        const auto save = [&](const QString &folder, const std::function<bool(const QString &)> &wanted,
                              int expectedRows, QString *summary) {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(selectRows(list, model, wanted), expectedRows);
            ModalDriver<QFileDialog> chooser([&](QFileDialog &dialog) { chooseFolder(dialog, folder); });
            ModalDriver<QMessageBox> result([&](QMessageBox &box) {
                QCOMPARE(box.objectName(), QStringLiteral("msgSaveSummary"));
                *summary = box.text();
                box.accept();
            });
            action(window, "mnuEditSaveContentToFolder")->trigger();
            QCOMPARE(chooser.seen(), 1);
        };

        // One entry of exactly the threshold: no progress window, no summary.
        const auto firstOnly = [](const QString &a) { return is(a, LargeContentHome::url(0)); };
        const auto both = [](const QString &a) { return a.contains(QLatin1String("/media/large-")); };
        QString summary;
        const QString one = out.path() + "/one";
        save(one, firstOnly, 1, &summary);
        QVERIFY(!watch.shown);
        QVERIFY(summary.isEmpty());
        QCOMPARE(QDir(one).entryList(QDir::Files), QStringList { "large-0.bin" });
        QVERIFY(fileBytes(one + "/large-0.bin") == QByteArray::fromStdString(home.bodies[0]));

        // Both, twice the threshold: cancelled in the second one.
        const QString two = out.path() + "/two";
        save(two, both, 2, &summary);
        QVERIFY(watch.shown);
        QCOMPARE(watch.button, QStringLiteral("Cancel"));
        QVERIFY2(watch.cancelledAt >= 750 && watch.cancelledAt < 1000, qPrintable(QString::number(watch.cancelledAt)));
        QVERIFY2(summary.startsWith(QStringLiteral("1 of 2 entries saved to ")), qPrintable(summary));
        QVERIFY2(summary.endsWith(QStringLiteral(" before Cancel.")), qPrintable(summary));
        // The rows are saved in list order: whichever came first is whole,
        // the one cancelled left nothing.
        const QStringList files = QDir(two).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.front() == QLatin1String("large-0.bin") || files.front() == QLatin1String("large-1.bin"),
            qPrintable(files.front()));
        const int saved = files.front() == QLatin1String("large-0.bin") ? 0 : 1;
        QVERIFY(fileBytes(two + '/' + files.front()) == QByteArray::fromStdString(home.bodies[saved]));
    }

    // Open Containing Folder starts the program the desktop sets up for
    // folders, from its desktop file, and nothing else: without one the
    // status bar says so.
    void openContainingFolderOnlyWithAProgramForFolders()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QSKIP("xdg-mime is not installed");
        ContentHome home;
        // The desktop's folders in the home alone, whatever desktop runs the test.
        const std::string system = home.tree.path("system");
        support::ScopedEnvironment dataDirs("XDG_DATA_DIRS", (system + "/share").c_str());
        support::ScopedEnvironment configDirs("XDG_CONFIG_DIRS", (system + "/xdg").c_str());
        std::vector<std::unique_ptr<support::ScopedEnvironment>> desktop;
        for (const char *name : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                 "GNOME_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX" })
            desktop.push_back(std::make_unique<support::ScopedEnvironment>(name, nullptr));

        frmMain window;
        QCOMPARE(showWithTheScriptSelected(window), 1);
        int row = 0;
        while (!is(window.cacheList()->text(row, CacheListModel::InternetAddress), kSite + "/app.js"))
            ++row;
        const QString folder = QFileInfo(window.cacheList()->localPath(row)).absolutePath();

        action(window, "mnuEditOpenFolder")->trigger();
        const QString said = window.StatusBar()->simpleText();
        QVERIFY2(said.startsWith(QLatin1String("No program to open folders is set up")), qPrintable(said));
        QVERIFY2(said.contains(folder), qPrintable(said));

        // A program for folders: a script that writes down what it was given.
        const QString record = QString::fromStdString(home.tree.path("opened"));
        const std::string script = home.tree.path("bin/record folder.sh");
        home.tree.write("bin/record folder.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toStdString() + "'\n");
        QVERIFY(QFile::setPermissions(QString::fromStdString(script), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        home.tree.write(".local/share/applications/quillet-test-folders.desktop",
            "[Desktop Entry]\nType=Application\nName=Test Folders\nExec=\"" + script
                + "\" --window %U\nMimeType=inode/directory;\n");
        home.tree.write(
            ".config/mimeapps.list", "[Default Applications]\ninode/directory=quillet-test-folders.desktop\n");
        window.StatusBar()->setSimpleText(QStringLiteral("before"));
        action(window, "mnuEditOpenFolder")->trigger();
        QCOMPARE(window.StatusBar()->simpleText(), QStringLiteral("before"));
        QTRY_COMPARE(fileBytes(record), QByteArray("--window\n") + QFile::encodeName(folder) + '\n');
    }

    // Exec lines of desktop files as the format quotes them, with the folder
    // put in for the file or address codes.
    void folderOpenerCommandReadsExecLines()
    {
        const QString folder = QStringLiteral("/home/u/.cache/my app/Cache_Data");
        const struct {
            QString exec;
            QStringList command; // empty for a line that cannot be read
        } cases[] = {
            { "nautilus --new-window %U", { "nautilus", "--new-window", folder } },
            { "dolphin %u", { "dolphin", folder } },
            { "thunar %F", { "thunar", folder } },
            { "pcmanfm", { "pcmanfm", folder } },
            { "\"/opt/File Manager/fm\" %f", { "/opt/File Manager/fm", folder } },
            { "fm --title=\"%c\" %i %U", { "fm", "--title=Files", folder } },
            { "sh -c \"echo \\\"\\$1\\\" 100%%\" sh %f", { "sh", "-c", "echo \"$1\" 100%", "sh", folder } },
            { "  fm   %U  ", { "fm", folder } },
            { "fm \"%U", {} },
            { "", {} },
        };
        for (const auto &c : cases) {
            const quillet::viewer::FolderOpener opener { QStringLiteral("/usr/share/applications/fm.desktop"),
                QStringLiteral("Files"), c.exec };
            QCOMPARE(quillet::viewer::folderOpenerCommand(opener, folder), c.command);
        }
    }

    // A save of many entries has its progress window up before the first
    // entry is looked at, let alone written.
    void manyEntriesShowTheProgressBeforeTheFirstIsWritten()
    {
        ManyEntriesHome home;
        QTemporaryDir out;
        frmMain window;
        window.show();
        listEveryKind(window);
        QCOMPARE(selectRows(*window.lvwCache(), *window.cacheList(),
                     [](const QString &a) { return a.contains(QLatin1String("/many/entry-")); }),
            int(home.count));

        int filesWhenShown = -1;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, &window, [&] {
            auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("dlgSaveProgress"));
            if (filesWhenShown < 0 && progress != nullptr && progress->isVisible())
                filesWhenShown = int(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size());
        });
        poll.start();
        ModalDriver<QFileDialog> chooser([&](QFileDialog &dialog) { chooseFolder(dialog, out.path()); });
        ModalDriver<QMessageBox> summary([](QMessageBox &box) { box.accept(); });
        action(window, "mnuEditSaveContentToFolder")->trigger();
        poll.stop();

        QCOMPARE(chooser.seen(), 1);
        QCOMPARE(filesWhenShown, 0);
        QCOMPARE(summary.seen(), 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), qsizetype(home.count));
        QCOMPARE(fileBytes(out.path() + "/entry-7.txt"), QByteArray("body 7"));
    }
};

QTEST_MAIN(EntryContentTest)
#include "tst_entry_content.moc"
