// Searching in the Find window: the pattern built from the text and the two
// boxes, which rows are found, the counts, invalid patterns and Stop.

#include "find_fixture.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

using findtest::cookie;
using findtest::FindFixture;
using findtest::resultColumn;
using findtest::search;
using quillet::viewer::CacheListModel;
using quillet::viewer::frmFind;
using quillet::viewer::ReportList;

namespace {

// Names (first column) and addresses of the main list, in its order.
std::vector<findtest::CacheEntry> searchRows()
{
    // The order and the addresses matter to the tests: only row 0 contains "cdn", and rows 1 to 4
    // contain "//example/". Changing a row here changes the expected names and counts below.
    return {
        cookie("logo.gif", "http://cdn.example/logo.gif"), cookie("LOGO2.GIF", "http://example/LOGO2.GIF"),
        cookie("page.html", "http://example/cache/page.html"), cookie("xa7bx", "http://example/q"),
        cookie("", "http://example/nameless"), // no name after the last backslash
        cookie("data.bin", ""), // no address
    };
}

// Must stay in the order of searchRows(), because results are compared in list order.
const QStringList kAllNames = { "logo.gif", "LOGO2.GIF", "page.html", "xa7bx", "", "data.bin" };

} // namespace

// Several tests act in the middle of a search. They queue a zero-length timer before starting it;
// the search handles events while it runs, so the timer fires at its first event turn, before the
// first row is tested. Everything stays on one thread, and the outcome does not depend on how fast
// the machine is.
class FindSearchTest : public QObject {
    Q_OBJECT

private slots:
    void buildPattern_data();
    void buildPattern();
    void findsMatchingRows_data();
    void findsMatchingRows();
    void copiesAllSevenTexts();
    void invalidPatternEndsTheSearch_data();
    void invalidPatternEndsTheSearch();
    void controlsWhileSearching();
    void stopFinishesTheCurrentRowOnly_data();
    void stopFinishesTheCurrentRowOnly();
    void stopOutsideASearchChangesNothing();
    void caseBoxIsReadAgainForEveryRow();
    void newSearchStartsFromAnEmptyList();
    void foldsTextsBeyondAscii_data();
    void foldsTextsBeyondAscii();
    void closingDuringASearchEndsIt();
};

void FindSearchTest::buildPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("whole, case sensitive: as typed") << "  a*b#  " << true << true << "  a*b#  ";
    QTest::newRow("whole, not case sensitive: upper-cased") << "  a*b#  " << true << false << "  A*B#  ";
    // Spaces go first and the stars are added afterwards: "  a*b#  " becomes "a*b#" and then
    // "*a*b#*". In the other order the spaces would be shut in between the stars.
    QTest::newRow("part, case sensitive: trimmed, starred") << "  a*b#  " << false << true << "*a*b#*";
    QTest::newRow("part, not case sensitive: all three") << "  a*b#  " << false << false << "*A*B#*";
    // The tabs shield the inner spaces: trimming takes spaces alone, so the text stays whole.
    QTest::newRow("only spaces are trimmed") << "\t a \t" << false << true << "*\t a \t*";
    QTest::newRow("empty part search") << "" << false << false << "**";
    // The texts of the rows are upper-cased as well, so a list left as "[a-f]" would no longer
    // match the letters it was typed for.
    QTest::newRow("lists upper-cased too") << "[a-f]" << true << false << "[A-F]";
}

// BuildPattern is called without a window, so these cases test the text handling alone, apart from
// the matching.
void FindSearchTest::buildPattern()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, pattern);
    QCOMPARE(frmFind::BuildPattern(text, whole, caseSensitive), pattern);
}

void FindSearchTest::findsMatchingRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("status");
    QTest::newRow("empty text finds every row") << "" << false << false << kAllNames << "6 items found";
    // The pattern is empty and fits only an empty cell. The fifth row has an empty name and the
    // sixth an empty address, and either is enough for a row to be found.
    QTest::newRow("empty whole text finds empty cells")
        << "" << true << false << QStringList { "", "data.bin" } << "2 items found";
    QTest::newRow("spaces around the text are dropped")
        << "  cache  " << false << false << QStringList { "page.html" } << "1 item found";
    // Nothing is trimmed here, so a cell would have to be "  CACHE  " with its spaces to match.
    QTest::newRow("spaces count in a whole-string search")
        << "  cache  " << true << false << QStringList {} << "0 items found";
    QTest::newRow("whole, lower pattern, either case")
        << "*.gif" << true << false << QStringList { "logo.gif", "LOGO2.GIF" } << "2 items found";
    QTest::newRow("whole, upper pattern, either case")
        << "*.GIF" << true << false << QStringList { "logo.gif", "LOGO2.GIF" } << "2 items found";
    // The pattern stays "*.gif", and both the name and the address of LOGO2.GIF end in capitals,
    // so that row drops out.
    QTest::newRow("whole, case sensitive") << "*.gif" << true << true << QStringList { "logo.gif" } << "1 item found";
    QTest::newRow("part, case sensitive") << "LOGO" << false << true << QStringList { "LOGO2.GIF" } << "1 item found";
    // The pattern becomes "*A#B*", where # stands for one digit, and "XA7BX" has the 7 between A
    // and B.
    QTest::newRow("digit wildcard kept") << "a#b" << false << false << QStringList { "xa7bx" } << "1 item found";
    QTest::newRow("address matches, name does not")
        << "cdn" << false << false << QStringList { "logo.gif" } << "1 item found";
    QTest::newRow("name matches, address empty")
        << "data" << false << false << QStringList { "data.bin" } << "1 item found";
    // The pattern becomes "*[A-C]ACHE*" and matches the "CACHE" in the upper-cased address of
    // page.html, whose name alone would not do.
    QTest::newRow("lower-case list works upper-cased")
        << "[a-c]ache" << false << false << QStringList { "page.html" } << "1 item found";
    QTest::newRow("nothing found") << "zzz" << false << false << QStringList {} << "0 items found";
}

void FindSearchTest::findsMatchingRows()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, names);
    QFETCH(QString, status);
    FindFixture fixture(searchRows());
    // Makes sure all six rows reached the main list first, since a short list would make the
    // counts below meaningless.
    QCOMPARE(fixture.main.cacheList()->rowCount(), 6);
    search(*fixture.find, text, whole, caseSensitive);
    QCOMPARE(resultColumn(*fixture.find, CacheListModel::Name), names);
    QCOMPARE(fixture.find->StatusBar()->simpleText(), status);
}

void FindSearchTest::copiesAllSevenTexts()
{
    FindFixture fixture(searchRows());
    // Row 0 does not match, so result row r comes from list row r + 1. This shift shows that each
    // text is taken from the matching row and not from the same position.
    search(*fixture.find, QStringLiteral("//example/"));
    const CacheListModel &list = *fixture.main.cacheList();
    const CacheListModel &results = *fixture.find->results();
    QCOMPARE(results.rowCount(), 4);
    for (int row = 0; row < results.rowCount(); ++row) {
        for (int column = 0; column < CacheListModel::kColumnCount; ++column)
            QCOMPARE(results.text(row, column), list.text(row + 1, column));
    }
    // A fixed value beside the comparison above, which two empty cells would also pass.
    QCOMPARE(results.text(0, CacheListModel::Size), QStringLiteral("10"));
    // The full local path comes along: it is the Name cell's tooltip here too.
    for (int row = 0; row < results.rowCount(); ++row) {
        QVERIFY(!results.localPath(row).isEmpty());
        QCOMPARE(results.localPath(row), list.localPath(row + 1));
        QCOMPARE(results.data(results.index(row, CacheListModel::Name), Qt::ToolTipRole).toString(),
            list.localPath(row + 1));
    }
    ReportList *view = fixture.find->lvwResults();
    // The point is in viewport coordinates, as the view expects for its cells; the global point is
    // the one that places the tip on the screen.
    const QPoint cell = view->visualRect(results.index(1, CacheListModel::Name)).center();
    QHelpEvent hover(QEvent::ToolTip, cell, view->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(view->viewport(), &hover);
    // Waits for the tip instead of testing once, because it need not be visible as soon as the
    // event returns.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), list.localPath(2));
    // The tooltip belongs to the application and not to this window, so it is taken down before
    // another test runs.
    QToolTip::hideText();
}

void FindSearchTest::invalidPatternEndsTheSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("mentions");
    // A part search makes this "*[ABC*", in which the bracket is never closed, and the message
    // must quote the bracket.
    QTest::newRow("unclosed list") << "[abc" << false << "\"[\"";
    // The message shows the pattern as it was built, so the range typed as "z-a" is expected in
    // capitals.
    QTest::newRow("backward range") << "[z-a]" << true << "Z-A";
}

void FindSearchTest::invalidPatternEndsTheSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(QString, mentions);
    FindFixture fixture(searchRows());
    // Leaves one row in the results, so the later check for 0 rows shows that a failed search
    // clears the old ones.
    search(*fixture.find, QStringLiteral("cdn"));
    QCOMPARE(fixture.find->results()->rowCount(), 1);

    search(*fixture.find, text, whole);
    const QString status = fixture.find->StatusBar()->simpleText();
    QVERIFY2(status.startsWith(QStringLiteral("Invalid pattern")) && status.contains(mentions), qPrintable(status));
    QCOMPARE(fixture.find->results()->rowCount(), 0);
    QVERIFY(fixture.find->cmdFind()->isEnabled());
    QVERIFY(!fixture.find->cmdStop()->isEnabled());
    // An override cursor left behind would keep the busy pointer over the whole application, so
    // the failing path has to restore it just like a normal end.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // The window goes on working.
    search(*fixture.find, QStringLiteral("cdn"));
    QCOMPARE(fixture.find->StatusBar()->simpleText(), QStringLiteral("1 item found"));
}

void FindSearchTest::controlsWhileSearching()
{
    FindFixture fixture(searchRows());
    frmFind &find = *fixture.find;
    // Before the first search both buttons are enabled; the text box has the focus.
    QVERIFY(find.cmdFind()->isEnabled());
    QVERIFY(find.cmdStop()->isEnabled());
    QCOMPARE(find.focusWidget(), find.txtSearchString());

    // An old text is put in first, so that the empty status seen during the search proves it was
    // cleared.
    find.StatusBar()->setSimpleText(QStringLiteral("old"));
    // Each variable starts with a value the checks below reject, so a timer that never fired
    // cannot pass for success.
    bool findEnabled = true;
    bool stopEnabled = false;
    Qt::CursorShape pointer = Qt::ArrowCursor;
    QString status = QStringLiteral("unset");
    QTimer::singleShot(0, &find, [&] {
        findEnabled = find.cmdFind()->isEnabled();
        stopEnabled = find.cmdStop()->isEnabled();
        pointer = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
        status = find.StatusBar()->simpleText();
    });
    search(find, QString());
    QVERIFY(!findEnabled);
    QVERIFY(stopEnabled);
    QCOMPARE(pointer, Qt::BusyCursor);
    QCOMPARE(status, QString());
    QVERIFY(find.cmdFind()->isEnabled());
    // Stop is disabled after a search although it was enabled when the window opened, so the two
    // states are not the same.
    QVERIFY(!find.cmdStop()->isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // Enter is Find's key.
    find.txtSearchString()->setText(QStringLiteral("cdn"));
    QTest::keyClick(find.txtSearchString(), Qt::Key_Return);
    QCOMPARE(find.StatusBar()->simpleText(), QStringLiteral("1 item found"));
}

void FindSearchTest::stopFinishesTheCurrentRowOnly_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Stop clicked") << false;
    QTest::newRow("Esc pressed") << true;
}

void FindSearchTest::stopFinishesTheCurrentRowOnly()
{
    QFETCH(bool, byKey);
    // Enough rows that the search is far from done at its first event turn,
    // which comes before the first row is tested.
    std::vector<findtest::CacheEntry> rows;
    // With a short list the search could be over before Stop had any effect; among 3000 rows a
    // single result can only come from stopping.
    for (int i = 0; i < 3000; ++i)
        rows.push_back(cookie("f" + std::to_string(i) + ".gif", "http://h/" + std::to_string(i)));
    FindFixture fixture(rows);
    frmFind &find = *fixture.find;
    QTimer::singleShot(0, &find, [&] {
        if (byKey)
            QTest::keyClick(&find, Qt::Key_Escape);
        else
            QTest::mouseClick(find.cmdStop(), Qt::LeftButton);
    });
    search(find, QString());
    // The row being tested when Stop was handled is finished; no other.
    QCOMPARE(resultColumn(find, CacheListModel::Name), QStringList { "f0.gif" });
    // A stopped search reports its count in the same words as a finished one.
    QCOMPARE(find.StatusBar()->simpleText(), QStringLiteral("1 item found"));
    QVERIFY(find.isVisible());

    // Esc while no search runs neither stops anything nor closes the window.
    QTest::keyClick(&find, Qt::Key_Escape);
    QVERIFY(find.isVisible());
}

void FindSearchTest::stopOutsideASearchChangesNothing()
{
    FindFixture fixture(searchRows());
    // A stop request must not outlast the click. If it were remembered, the search below would end
    // after one row and report "1 item found".
    QTest::mouseClick(fixture.find->cmdStop(), Qt::LeftButton); // enabled when the window opens
    search(*fixture.find, QString());
    QCOMPARE(fixture.find->StatusBar()->simpleText(), QStringLiteral("6 items found"));
}

void FindSearchTest::caseBoxIsReadAgainForEveryRow()
{
    // Not case sensitive at the start: the pattern is upper-cased for good.
    // Ticking the box during the search makes the later rows compare their
    // texts as they are against that upper-case pattern.
    FindFixture fixture(searchRows());
    frmFind &find = *fixture.find;
    // First an undisturbed run, which finds both rows, so the difference in the second run comes
    // from the box alone.
    search(find, QStringLiteral("logo"));
    QCOMPARE(resultColumn(find, CacheListModel::Name), QStringList({ "logo.gif", "LOGO2.GIF" }));

    // Ticks the box after the pattern "*LOGO*" has been built but before the first row is
    // compared. "logo.gif" and its address then fail in lower case, while "LOGO2.GIF" still fits.
    QTimer::singleShot(0, &find, [&] { find.chkCaseSensitive()->setChecked(true); });
    find.chkCaseSensitive()->setChecked(false);
    // Presses Find directly, with the text still there from the first run and the box just
    // unticked.
    QTest::mouseClick(find.cmdFind(), Qt::LeftButton);
    QCOMPARE(resultColumn(find, CacheListModel::Name), QStringList { "LOGO2.GIF" });
}

void FindSearchTest::newSearchStartsFromAnEmptyList()
{
    FindFixture fixture(searchRows());
    frmFind &find = *fixture.find;
    // The stopped search leaves logo.gif in the list. The next search does not match that row, so
    // its absence shows the list was emptied, and the four rows found show that the stop did not
    // carry over.
    QTimer::singleShot(0, &find, [&] { QTest::mouseClick(find.cmdStop(), Qt::LeftButton); });
    search(find, QString());
    QCOMPARE(find.results()->rowCount(), 1);
    search(find, QStringLiteral("//example/"));
    QCOMPARE(resultColumn(find, CacheListModel::Name), QStringList({ "LOGO2.GIF", "page.html", "xa7bx", "" }));
    search(find, QStringLiteral("zzz"));
    QCOMPARE(find.results()->rowCount(), 0);
    QCOMPARE(find.StatusBar()->simpleText(), QStringLiteral("0 items found"));
}

void FindSearchTest::foldsTextsBeyondAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("accented letter, either case") << "CAF\u00c9" << false << QStringList { "caf\u00e9.gif" };
    // Upper-casing turns the one letter into two: "Straße" becomes "STRASSE" and matches
    // "*STRASSE*". Folding character by character would miss it. The match is in the address, but
    // the name is what is compared.
    QTest::newRow("sharp s upper-cases to SS") << "strasse" << false << QStringList { "caf\u00e9.gif" };
    QTest::newRow("sharp s, exact case") << "Stra\u00dfe" << true << QStringList { "caf\u00e9.gif" };
    QTest::newRow("no folding when case sensitive") << "STRASSE" << true << QStringList {};
    QTest::newRow("plain rows still folded") << "PLAIN" << false << QStringList { "x.txt" };
}

void FindSearchTest::foldsTextsBeyondAscii()
{
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, names);
    // The texts are UTF-8 bytes. The literal is split before the last "e" because a hex escape
    // takes every hex digit that follows, and "e" is one.
    FindFixture fixture({ cookie("caf\xc3\xa9.gif",
                              "http://h/Stra\xc3\x9f"
                              "e"),
        cookie("x.txt", "http://h/plain") });
    search(*fixture.find, text, false, caseSensitive);
    QCOMPARE(resultColumn(*fixture.find, CacheListModel::Name), names);
}

void FindSearchTest::closingDuringASearchEndsIt()
{
    std::vector<findtest::CacheEntry> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back(cookie("f" + std::to_string(i), "http://h/" + std::to_string(i)));
    FindFixture fixture(rows);
    frmFind &find = *fixture.find;
    // Closes the window from inside its own running search. The row in hand is still finished, so
    // one result remains, and the window object must outlive the close for the search to return
    // into it.
    QTimer::singleShot(0, &find, [&] { find.findChild<QAction *>(QStringLiteral("mnuOptionsClose"))->trigger(); });
    search(find, QString());
    QVERIFY(!find.isVisible());
    QCOMPARE(find.results()->rowCount(), 1);
}

QTEST_MAIN(FindSearchTest)
#include "tst_frmFind_search.moc"
