// The save-file dialog wrapper against Qt's real file dialog, answered by a
// driver while the wrapper waits in the modal call.

#include "CCommonDialog.h"
#include "modal_driver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using quillet::viewer::CCommonDialog;

namespace {

// Runs the wrapper's save and open calls against a real dialog and checks what they return and
// what they leave in the object's properties. A test sets up a CCommonDialog and then creates a
// ModalDriver before making the call, because the call does not return until the dialog closes.
// The driver's callback inspects the dialog and accepts or rejects it, and the checks on the
// result follow. The callbacks reach the name box through nameEdit, which relies on the object
// name used inside Qt's own dialog. One temporary folder serves all tests.
QLineEdit &nameEdit(QFileDialog &dialog)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // The function returns a reference and has nothing to return without the box, so it ends the
    // program. A native dialog would have no such child widget.
    if (edit == nullptr)
        qFatal("the file dialog has no name box");
    return *edit;
}

// What a user does: type a name into the name box and press Save / Open.
void typeAndAccept(QFileDialog &dialog, const QString &name)
{
    nameEdit(dialog).setText(name);
    // QFileDialog's own accept is protected, while QDialog's is public. The call through the base
    // class is allowed and, being virtual, still runs the file dialog's version with its checks,
    // which may leave the dialog open.
    static_cast<QDialog &>(dialog).accept(); // the Save / Open button
}

QString csvFilter()
{
    // AddFilterItem returns a longer string and changes nothing itself, so the result of one call
    // is the input of the next. Two calls give description, NUL, pattern, NUL, twice over.
    QString filter
        = CCommonDialog::AddFilterItem(QString(), QStringLiteral("CSV File (*.csv)"), QStringLiteral("*.csv"));
    return CCommonDialog::AddFilterItem(filter, QStringLiteral("All Files (*.*)"), QStringLiteral("*.*"));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, all on one object. A slot
// whose name ends in _data supplies the rows for the slot named without it.
class CommonDialogTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithItsDefaults();
    void addFilterItem_data();
    void addFilterItem();
    void filterPairsBecomeNameFilters();
    void saveDialogOpensAsConfigured();
    void choosingAFileFillsPathTitleAndFlags_data();
    void choosingAFileFillsPathTitleAndFlags();
    void cancelLeavesEveryPropertyAsItWas();
    void replacesWithoutAskingUnlessThePromptFlagIsSet();
    void tooLongAChosenPathCountsAsCancel();
    void tooLongAnInitialNameIsShortened();
    void openDialogHonoursFileMustExist();
    void secondCallOpensWithTheChosenPath();

private:
    // Shared by all tests and removed with the test object. Files made by one test are still there
    // for the next, so the tests use different names where it matters whether a file exists.
    QTemporaryDir m_dir;
};

void CommonDialogTest::startsWithItsDefaults()
{
    // Taken before the object is made, because the object reads the current folder in its
    // constructor.
    const QString start = QDir::currentPath();
    CCommonDialog dialog;
    QCOMPARE(dialog.DialogTitle(), QString());
    QCOMPARE(dialog.DefaultExt(), QString());
    QCOMPARE(dialog.filename(), QString());
    QCOMPARE(dialog.Filter(), QString());
    // QCOMPARE wants the same type on both sides, hence the explicit std::int16_t. The index
    // counts from 1, so this is the first filter pair.
    QCOMPARE(dialog.FilterIndex(), std::int16_t { 1 });
    QCOMPARE(dialog.Flags(), 0u);
    QCOMPARE(dialog.CancelError(), false);
    QCOMPARE(dialog.FileTitle(), QString());
    QCOMPARE(dialog.MaxFileSize(), std::int16_t { 256 });
    QCOMPARE(dialog.InitDir(), start);
    QCOMPARE(dialog.ParentWnd(), nullptr);

    // The starting folder is fixed when the object is made.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // The older object keeps its folder after the change, while one made now takes the new folder.
    QCOMPARE(dialog.InitDir(), start);
    QCOMPARE(CCommonDialog().InitDir(), QDir::currentPath());
    // The current folder belongs to the whole process, so it is set back for the tests that
    // follow.
    QVERIFY(QDir::setCurrent(start));

    // Stored only: set and read back.
    dialog.setMaxFileSize(-3);
    dialog.setCancelError(true);
    QCOMPARE(dialog.MaxFileSize(), std::int16_t { -3 });
    QCOMPARE(dialog.CancelError(), true);
}

void CommonDialogTest::addFilterItem_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QVariant>("item"); // invalid: left out
    QTest::addColumn<QString>("expected");
    // Added as a character of its own, since a NUL written inside a literal would end the text
    // there.
    const QChar nul(u'\0');
    QTest::newRow("empty, pattern left out")
        << QString() << "Text" << QVariant() << (QStringLiteral("Text") + nul + "*.*" + nul);
    QTest::newRow("empty, pattern given") << QString() << "CSV File (*.csv)" << QVariant(QStringLiteral("*.csv"))
                                          << (QStringLiteral("CSV File (*.csv)") + nul + "*.csv" + nul);
    const QString first = QStringLiteral("CSV File (*.csv)") + nul + "*.csv" + nul;
    QTest::newRow("appended to a pair") << first << "All Files (*.*)" << QVariant(QStringLiteral("*.*"))
                                        << (first + "All Files (*.*)" + nul + "*.*" + nul);
    // A pattern that is given but empty is kept, so two NULs follow the description. Only a
    // pattern left out becomes "*.*".
    QTest::newRow("empty pattern given stays empty")
        << QString() << "None" << QVariant(QString()) << (QStringLiteral("None") + nul + nul);
}

void CommonDialogTest::addFilterItem()
{
    QFETCH(QString, filter);
    QFETCH(QString, description);
    QFETCH(QVariant, item);
    QFETCH(QString, expected);
    CCommonDialog dialog;
    dialog.setFilter(filter);
    // An invalid QVariant stands for an argument that is not passed at all. A table column cannot
    // express that otherwise, and passing an empty string would test a different case.
    const QString result = item.isValid() ? CCommonDialog::AddFilterItem(dialog.Filter(), description, item.toString())
                                          : CCommonDialog::AddFilterItem(dialog.Filter(), description);
    QCOMPARE(result, expected);
    QCOMPARE(dialog.Filter(), filter); // only the caller's assignment changes it
}

void CommonDialogTest::filterPairsBecomeNameFilters()
{
    // The descriptions are shown as written (the dialog hides the appended
    // patterns); "*.*" lists every file, and ";" separates patterns.
    QCOMPARE(
        CCommonDialog::nameFilters(csvFilter()), QStringList({ "CSV File (*.csv) (*.csv)", "All Files (*.*) (*)" }));
    // The separator changes on the way: "*.gif;*.png" becomes "*.gif *.png", because Qt separates
    // the patterns of a name filter with blanks.
    const QString pictures = CCommonDialog::AddFilterItem(QString(), "Pictures", "*.gif;*.png");
    QCOMPARE(CCommonDialog::nameFilters(pictures), QStringList({ "Pictures (*.gif *.png)" }));
    QCOMPARE(CCommonDialog::nameFilters(QString()), QStringList());
}

void CommonDialogTest::saveDialogOpensAsConfigured()
{
    QWidget owner;
    owner.show();
    CCommonDialog dialog;
    dialog.setFilter(csvFilter());
    // Counted from 1, so 2 selects the "All Files" pair, which the callback checks.
    dialog.setFilterIndex(2);
    dialog.setDialogTitle(QStringLiteral("Save As"));
    dialog.setDefaultExt(QStringLiteral("csv"));
    dialog.setInitDir(m_dir.path());
    dialog.setParentWnd(&owner);
    // Imitates a fixed text buffer with old characters behind the terminator. Only the part before
    // the NUL may reach the dialog.
    dialog.setFilename(QStringLiteral("first.csv") + QChar(u'\0') + QStringLiteral("left over"));

    ModalDriver<QFileDialog> driver([&](QFileDialog &shown) {
        QCOMPARE(shown.windowTitle(), QStringLiteral("Save As"));
        QCOMPARE(shown.parentWidget(), &owner);
        QVERIFY(shown.isModal());
        QCOMPARE(shown.acceptMode(), QFileDialog::AcceptSave);
        // The driver works on Qt widgets, which only Qt's own dialog has. The overwrite question
        // is off because the prompt flag is not set on this object.
        QVERIFY(shown.testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(shown.testOption(QFileDialog::DontConfirmOverwrite));
        // Both paths are resolved first, as the temporary folder may be reached through a symbolic
        // link and the plain texts could then differ.
        QCOMPARE(QDir(shown.directory()).canonicalPath(), QDir(m_dir.path()).canonicalPath());
        QCOMPARE(shown.nameFilters().size(), 2);
        // The descriptions are shown as written, the second one selected.
        QCOMPARE(shown.selectedNameFilter(), QStringLiteral("All Files (*.*)"));
        QCOMPARE(shown.defaultSuffix(), QStringLiteral("csv"));
        QCOMPARE(nameEdit(shown).text(), QStringLiteral("first.csv")); // cut at the NUL
        // The user picks the other pair; the object does not read it back.
        shown.selectNameFilter(shown.nameFilters().at(0));
        typeAndAccept(shown, QStringLiteral("first.csv"));
    });
    QCOMPARE(dialog.CommonFileSave(), m_dir.filePath(QStringLiteral("first.csv")));
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(dialog.FilterIndex(), std::int16_t { 2 });

    // An empty title leaves the dialog its own.
    CCommonDialog untitled;
    ModalDriver<QFileDialog> second([](QFileDialog &shown) {
        QVERIFY(!shown.windowTitle().isEmpty());
        QCOMPARE(nameEdit(shown).text(), QString());
        shown.reject();
    });
    QCOMPARE(untitled.CommonFileSave(), QString());
}

void CommonDialogTest::choosingAFileFillsPathTitleAndFlags_data()
{
    // "saved" is checked twice: as the end of the returned path and as the file title, which is
    // the name without its folder.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<uint>("flags");
    QTest::newRow("default extension added") << "report"
                                             << "report.csv" << 0u;
    QTest::newRow("extension typed") << "report.csv"
                                     << "report.csv" << 0u;
    // A typed extension is kept and "csv" is not added to it; the difference is reported through
    // the flag. The constant is converted to uint because a row value must have exactly the type
    // of its column.
    QTest::newRow("other extension flagged") << "notes.txt"
                                             << "notes.txt" << uint { CCommonDialog::OFN_EXTENSIONDIFFERENT };
}

void CommonDialogTest::choosingAFileFillsPathTitleAndFlags()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(uint, flags);
    CCommonDialog dialog;
    dialog.setDefaultExt(QStringLiteral("csv"));
    dialog.setInitDir(m_dir.path());
    ModalDriver<QFileDialog> driver([&](QFileDialog &shown) { typeAndAccept(shown, typed); });
    const QString result = dialog.CommonFileSave();
    QCOMPARE(result, m_dir.filePath(saved));
    // The result and the filename property are the same full path, so a caller may use either
    // after a successful call.
    QCOMPARE(dialog.filename(), result);
    QCOMPARE(dialog.FileTitle(), saved);
    QCOMPARE(dialog.Flags(), flags);
    QVERIFY(!QFile::exists(result)); // the wrapper only asks; it writes nothing
}

void CommonDialogTest::cancelLeavesEveryPropertyAsItWas()
{
    // Both settings must behave alike: a cancel gives an empty result and raises nothing, even
    // with CancelError set.
    for (const bool cancelError : { false, true }) {
        CCommonDialog dialog;
        dialog.setCancelError(cancelError);
        dialog.setInitDir(m_dir.path());
        dialog.setFlags(0x4);
        // A value set beforehand shows the difference between a title left alone and one that was
        // cleared.
        dialog.setFileTitle(QStringLiteral("kept"));
        ModalDriver<QFileDialog> driver([](QFileDialog &shown) {
            // Something is typed before the cancel, so that a wrapper reading the name box
            // regardless of the outcome would be caught.
            nameEdit(shown).setText(QStringLiteral("typed.csv"));
            shown.reject();
        });
        QCOMPARE(dialog.CommonFileSave(), QString());
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(dialog.filename(), QString());
        QCOMPARE(dialog.FileTitle(), QStringLiteral("kept"));
        QCOMPARE(dialog.Flags(), 0x4u);
    }
}

void CommonDialogTest::replacesWithoutAskingUnlessThePromptFlagIsSet()
{
    const QString existing = m_dir.filePath(QStringLiteral("old.csv"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty file is enough, since only its existence can lead to the question.
    file.close();

    struct Case {
        std::uint32_t flags;
        bool asked;
    };
    for (const Case c : { Case { 0, false }, Case { CCommonDialog::OFN_OVERWRITEPROMPT, true } }) {
        CCommonDialog dialog;
        dialog.setInitDir(m_dir.path());
        dialog.setFlags(c.flags);
        // A question, if any, is answered No; the file dialog then stays open
        // and is cancelled.
        ModalDriver<QMessageBox> question([](QMessageBox &box) {
            // This runs while the other callback is still inside typeAndAccept: the message box
            // opens within accept, which returns only after the box has been answered. Both
            // drivers must therefore exist before the save call.
            if (QAbstractButton *no = box.button(QMessageBox::No))
                no->click();
            else
                box.reject();
        });
        ModalDriver<QFileDialog> driver([](QFileDialog &shown) {
            typeAndAccept(shown, QStringLiteral("old.csv"));
            // After a No the file dialog is still open, and the save call would go on waiting if
            // nobody closed it. Without a question it has already closed, and reject is skipped.
            if (shown.isVisible())
                shown.reject();
        });
        const QString result = dialog.CommonFileSave();
        QCOMPARE(question.seen(), c.asked ? 1 : 0);
        QCOMPARE(result, c.asked ? QString() : existing);
    }
}

void CommonDialogTest::tooLongAChosenPathCountsAsCancel()
{
    // The name is kBufferLength - 5 letters plus the 4 of ".csv", which is kBufferLength - 1 and
    // would just fit. The folder in front makes the full path too long.
    const QString name = QString(CCommonDialog::kBufferLength - 5, u'n') + QStringLiteral(".csv");
    QVERIFY(m_dir.filePath(name).size() > CCommonDialog::kBufferLength - 1);
    CCommonDialog dialog;
    dialog.setInitDir(m_dir.path());
    ModalDriver<QFileDialog> driver([&](QFileDialog &shown) {
        typeAndAccept(shown, name);
        QCOMPARE(shown.result(), int { QDialog::Accepted }); // the dialog took it; the wrapper did not
    });
    QCOMPARE(dialog.CommonFileSave(), QString());
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(dialog.filename(), QString());
    QCOMPARE(dialog.FileTitle(), QString());
}

void CommonDialogTest::tooLongAnInitialNameIsShortened()
{
    CCommonDialog dialog;
    dialog.setInitDir(m_dir.path());
    // Longer than the limit on purpose. The dialog gets the first kBufferLength - 1 characters,
    // which leaves one place for the terminating NUL.
    dialog.setFilename(QString(300, u'a'));
    QString shown;
    ModalDriver<QFileDialog> driver([&](QFileDialog &fileDialog) {
        shown = nameEdit(fileDialog).text();
        fileDialog.reject();
    });
    QCOMPARE(dialog.CommonFileSave(), QString());
    QCOMPARE(shown, QString(CCommonDialog::kBufferLength - 1, u'a'));
    // Only the text handed to the dialog was cut; the property still holds all 300 characters.
    QCOMPARE(dialog.filename(), QString(300, u'a'));
}

void CommonDialogTest::openDialogHonoursFileMustExist()
{
    // The file has to exist, or the dialog would not accept it in ExistingFile mode.
    const QString existing = m_dir.filePath(QStringLiteral("here.csv"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        std::uint32_t flags;
        QFileDialog::FileMode mode;
    };
    for (const Case c :
        { Case { 0, QFileDialog::AnyFile }, Case { CCommonDialog::OFN_FILEMUSTEXIST, QFileDialog::ExistingFile } }) {
        CCommonDialog dialog;
        dialog.setInitDir(m_dir.path());
        dialog.setFlags(c.flags);
        ModalDriver<QFileDialog> driver([&](QFileDialog &shown) {
            QCOMPARE(shown.acceptMode(), QFileDialog::AcceptOpen);
            // The file exists in both cases and both calls succeed, so this mode is the only
            // visible effect of the flag.
            QCOMPARE(shown.fileMode(), c.mode);
            typeAndAccept(shown, QStringLiteral("here.csv"));
        });
        QCOMPARE(dialog.CommonFileOpen(), existing);
        QCOMPARE(dialog.FileTitle(), QStringLiteral("here.csv"));
    }
}

void CommonDialogTest::secondCallOpensWithTheChosenPath()
{
    // One object serves both calls, because the test is about what the first call leaves behind
    // for the second.
    CCommonDialog dialog;
    dialog.setInitDir(m_dir.path());
    ModalDriver<QFileDialog> first([](QFileDialog &shown) { typeAndAccept(shown, QStringLiteral("again.csv")); });
    QCOMPARE(dialog.CommonFileSave(), m_dir.filePath(QStringLiteral("again.csv")));
    QString shownName;
    ModalDriver<QFileDialog> second([&](QFileDialog &shown) {
        shownName = nameEdit(shown).text();
        shown.reject();
    });
    QCOMPARE(dialog.CommonFileSave(), QString());
    // The property holds a full path by now, yet the name box shows only the file's name.
    QCOMPARE(shownName, QStringLiteral("again.csv"));
    // The cancelled second call does not clear the path chosen in the first.
    QCOMPARE(dialog.filename(), m_dir.filePath(QStringLiteral("again.csv")));
}

// Supplies main with the application object that widgets need. The include below it brings in the
// meta-object code for the test class, which is needed because Q_OBJECT stands in a source file
// and not in a header.
QTEST_MAIN(CommonDialogTest)
#include "common_dialog_test.moc"
