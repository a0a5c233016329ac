// The cache list model on its own, always under QAbstractItemModelTester.

#include "cache_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <string>

using quillet::viewer::CacheListModel;

namespace {

// A row whose seven texts are `name` followed by "<name>-1" ... "<name>-6".
void addRow(CacheListModel &model, const QString &name, const QString &size = QStringLiteral("0"))
{
    const QString address = QStringLiteral("http://host/") + name;
    const QString rest[] = { QStringLiteral("e"), QStringLiteral("m"), QStringLiteral("a"), QStringLiteral("c") };
    model.appendRow({ name, address, size, rest[0], rest[1], rest[2], rest[3] });
}

// Reads one column through text() from the top row down, so the result is the display order and a
// sort can be checked with one comparison. Rows of a batch that has not ended are not counted by
// rowCount() and do not appear.
QStringList columnTexts(const CacheListModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.text(row, column);
    return texts;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each case
// starts from an empty, unsorted model. The tester listens to the model's signals throughout, and
// a broken insertion, removal or layout change fails the running test even when the test's own
// checks would pass.
class CacheListModelTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_model = std::make_unique<CacheListModel>();
        // The tester must exist before the first row is added, or it would miss that insertion. In
        // QtTest mode a breach is reported as a failure of the current test.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // The tester goes before the model it watches and holds by plain pointer.
        m_tester.reset();
        m_model.reset();
    }

    void nameTooltipIsTheLocalPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // The data varies how the path relates to the name: it may end with the name, have nothing
        // in common with it, be equal to it (no folder part left) or be empty. The full path has
        // to come back in each case, whatever part of it the model shares between rows.
        QTest::newRow("path ending with the name") << "Cookies"
                                                   << "/home/me/.config/Code/Cookies";
        QTest::newRow("backslashes") << "me@host.txt"
                                     << "C:\\Users\\me\\Cookies\\me@host.txt";
        QTest::newRow("path not ending with the name") << "x"
                                                       << "/home/me/History";
        QTest::newRow("beyond latin-1") << "\u65e5.db"
                                        << "/home/\u00e9/\u65e5.db";
        QTest::newRow("name is the whole path") << "/a"
                                                << "/a";
        QTest::newRow("no path") << "n"
                                 << "";
    }
    void nameTooltipIsTheLocalPath()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        // Rows of the same folder around it share the folder text.
        m_model->appendRow({ QStringLiteral("a"), {}, {}, {}, {}, {}, {} }, u"/home/me/.config/Code/a");
        m_model->appendRow({ name, QStringLiteral("u"), {}, {}, {}, {}, {} }, path);
        m_model->appendRow({ QStringLiteral("b"), {}, {}, {}, {}, {}, {} }, u"/home/me/.config/Code/b");
        QCOMPARE(m_model->localPath(1), path);
        const QVariant tip = m_model->data(m_model->index(1, CacheListModel::Name), Qt::ToolTipRole);
        // Without a path there is no tooltip at all: the variant is invalid, and its toString() is
        // then empty, which still equals the empty path compared next.
        QCOMPARE(tip.isValid(), !path.isEmpty());
        QCOMPARE(tip.toString(), path);
        QVERIFY(!m_model->data(m_model->index(1, CacheListModel::InternetAddress), Qt::ToolTipRole).isValid());
        QCOMPARE(m_model->localPath(0), QStringLiteral("/home/me/.config/Code/a"));
        QCOMPARE(m_model->localPath(2), QStringLiteral("/home/me/.config/Code/b"));
    }

    void localPathsFollowTheirRows()
    {
        // Comparing with a std::string compares the characters, not the pointers. The paths are
        // /x/c, /x/a and /y/b, so after sorting by name the folders read x, y, x and a path left
        // behind at its old row would show.
        for (const char *name : { "c", "a", "b" })
            m_model->appendRow({ QString::fromLatin1(name), {}, {}, {}, {}, {}, {} },
                QStringLiteral("/%1/%2").arg(
                    QString::fromLatin1(name == std::string("b") ? "y" : "x"), QString::fromLatin1(name)));
        m_model->sort(CacheListModel::Name);
        QCOMPARE(m_model->localPath(0), QStringLiteral("/x/a"));
        QCOMPARE(m_model->localPath(1), QStringLiteral("/y/b"));
        QCOMPARE(m_model->localPath(2), QStringLiteral("/x/c"));
        m_model->clear();
        // Added without a path after the clear, this row must not pick up one that an earlier row
        // had.
        m_model->appendRow({ QStringLiteral("d"), {}, {}, {}, {}, {}, {} });
        QCOMPARE(m_model->localPath(0), QString());
        QCOMPARE(m_model->localPath(5), QString());
    }

    void keepsTextsOfEveryKind_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("ascii") << QStringList { "a.txt", "http://h/a", "12", "None", "x", "y", "z" };
        QTest::newRow("empty texts") << QStringList { "", "", "", "", "", "", "" };
        QTest::newRow("latin-1 and beyond")
            << QStringList { "caf\u00e9", "http://h/\u65e5\u672c", "1", "", "", "", "end" };
        // One character outside the basic plane takes two UTF-16 units in a QString, so a text cut
        // or counted by characters would come back wrong.
        QTest::newRow("surrogate pair") << QStringList { "\U0001F600", "u", "", "", "", "", "" };
    }
    void keepsTextsOfEveryKind()
    {
        QFETCH(QStringList, texts);
        // Rows on both sides make a wrong length or offset in the middle row visible in its
        // neighbour too.
        addRow(*m_model, QStringLiteral("before"));
        m_model->appendRow({ texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6] });
        addRow(*m_model, QStringLiteral("after"));
        QCOMPARE(m_model->rowCount(), 3);
        for (int c = 0; c < CacheListModel::kColumnCount; ++c) {
            QCOMPARE(m_model->text(1, c), texts[c]);
            QCOMPARE(m_model->data(m_model->index(1, c)).toString(), texts[c]);
        }
        QCOMPARE(m_model->text(2, 0), QStringLiteral("after"));
        QCOMPARE(m_model->text(3, 0), QString()); // outside the list
    }

    // Texts and row records lie in blocks that grow as the list does; a row
    // at any place in them, a row beyond plain ASCII among ASCII ones and a
    // text longer than any block keep their texts and their local paths.
    void keepsEveryRowAcrossStorageBlocks()
    {
        constexpr int kRows = 70000;
        // 5 << 20 is 5,242,880 characters; the wide text needs two bytes for each of them.
        const QString longText(5 << 20, QLatin1Char('x'));
        const QString longWide(5 << 20, QChar(0x65e5));
        const auto name = [](int i) {
            // Every 997th name, from row 0 on, starts with a letter beyond ASCII: 71 of the 70,000
            // rows, scattered among plain ones.
            return (i % 997 == 0 ? QStringLiteral("\u00e9") : QStringLiteral("n")) + QString::number(i);
        };
        const auto address = [&](int i) {
            return i == 4000 ? longText : i == 40000 ? longWide : QStringLiteral("http://h/") + QString::number(i);
        };
        m_model->beginAppend();
        for (int i = 0; i < kRows; ++i) {
            // The folder changes with every row, f0, f1, f2, f0 and so on, so no row has the same
            // folder as the one just before it.
            const QString path = QStringLiteral("/c/f%1/").arg(i % 3) + name(i);
            m_model->appendRow({ name(i), address(i), QString::number(i), {}, {}, {}, {} }, path);
        }
        m_model->endAppend();
        QCOMPARE(m_model->rowCount(), kRows);
        for (int i = 0; i < kRows; ++i) {
            // A plain condition with one QFAIL stops at the first bad row and names it, without
            // printing a text of millions of characters.
            if (m_model->text(i, CacheListModel::Name) != name(i) || m_model->text(i, CacheListModel::Size).toInt() != i
                || m_model->text(i, CacheListModel::InternetAddress) != address(i)
                || m_model->localPath(i) != QStringLiteral("/c/f%1/").arg(i % 3) + name(i))
                QFAIL(qPrintable(QStringLiteral("row %1 lost its texts").arg(i)));
        }
    }

    void headersAreTheColumnCaptions()
    {
        const QStringList expected { "Name", "Internet Address", "Size", "Expires", "Last Modified", "Last Accessed",
            "Last Checked" };
        for (int c = 0; c < CacheListModel::kColumnCount; ++c)
            QCOMPARE(m_model->headerData(c, Qt::Horizontal).toString(), expected[c]);
    }

    void batchIsShownWithOneInsertion()
    {
        addRow(*m_model, QStringLiteral("shown"));
        // Created after the first row is in, so it counts only what the batch emits.
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        m_model->beginAppend();
        for (int i = 0; i < 1000; ++i)
            addRow(*m_model, QString::number(i));
        QCOMPARE(m_model->rowCount(), 1); // nothing shows before the batch ends
        m_model->endAppend();
        QCOMPARE(inserted.count(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row. One row was already
        // shown, so the 1000 new ones take rows 1 to 1000 and "999" is the last.
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 1000);
        QCOMPARE(m_model->text(1000, 0), QStringLiteral("999"));

        m_model->beginAppend();
        m_model->endAppend(); // an empty batch changes nothing
        QCOMPARE(inserted.count(), 1);
    }

    void sortsAsTextIgnoringCase_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("letter case ignored") << 0 << QStringList { "cherry", "Banana", "apple", "BANANA2" }
                                             << QStringList { "apple", "Banana", "BANANA2", "cherry" };
        // Compared as text, "100" comes before "9" because '1' sorts before '9', and "10" comes
        // before "100" as its prefix.
        QTest::newRow("sizes as text") << 2 << QStringList { "9", "100", "10" } << QStringList { "10", "100", "9" };
        QTest::newRow("dates by month first")
            << 0 << QStringList { "12/31/2003 10:00:00 AM", "None", "01/05/2004 09:00:00 AM" }
            << QStringList { "01/05/2004 09:00:00 AM", "12/31/2003 10:00:00 AM", "None" };
        QTest::newRow("ascii and wide rows together")
            << 0 << QStringList { "\u00e9t\u00e9", "Zebra", "\u00c9T\u00c9s", "abc", "\u00e9" }
            << QStringList { "abc", "Zebra", "\u00e9", "\u00e9t\u00e9", "\u00c9T\u00c9s" };
    }
    void sortsAsTextIgnoringCase()
    {
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, ascending);
        for (const QString &text : texts) {
            if (column == 0)
                addRow(*m_model, text);
            else
                addRow(*m_model, QStringLiteral("n") + text, text);
        }
        m_model->sort(column, Qt::AscendingOrder);
        QCOMPARE(columnTexts(*m_model, column), ascending);
        m_model->sort(column, Qt::DescendingOrder);
        // No two texts of a data row are equal when case is ignored, so the descending order is
        // the exact reverse. With ties it would not be, as the next test shows.
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(columnTexts(*m_model, column), descending);
    }

    void equalTextsKeepTheirOrderInBothDirections()
    {
        // The three spellings of "same" are equal to the sort and stay in the order they were
        // added. Descending is therefore not the ascending list reversed, which would give "Same",
        // "SAME", "same".
        const QString names[] = { "b", "same", "a", "SAME", "Same" };
        for (const QString &name : names)
            addRow(*m_model, name);
        m_model->sort(0, Qt::AscendingOrder);
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "a", "b", "same", "SAME", "Same" }));
        m_model->sort(0, Qt::DescendingOrder);
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "same", "SAME", "Same", "b", "a" }));
    }

    void sortedModeKeepsLaterRowsInPlace()
    {
        addRow(*m_model, QStringLiteral("m"));
        addRow(*m_model, QStringLiteral("c"));
        m_model->sort(0, Qt::DescendingOrder);
        QVERIFY(m_model->isSorted());

        addRow(*m_model, QStringLiteral("x")); // one row: straight to its place
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "x", "m", "c" }));

        m_model->beginAppend(); // a batch into a sorted list
        addRow(*m_model, QStringLiteral("a"));
        addRow(*m_model, QStringLiteral("p"));
        addRow(*m_model, QStringLiteral("d"));
        // The batch is put in order with the rows already there, not placed after them: p goes
        // between x and m, d between m and c, and a to the end.
        m_model->endAppend();
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "x", "p", "m", "d", "c", "a" }));

        m_model->clear(); // a reload: the sort mode stays
        QVERIFY(m_model->isSorted());
        QCOMPARE(m_model->rowCount(), 0);
        m_model->beginAppend();
        for (const char *name : { "k", "z", "b" })
            addRow(*m_model, QString::fromLatin1(name));
        m_model->endAppend();
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "z", "k", "b" }));
    }

    void keptIndexesFollowTheirRows()
    {
        for (const char *name : { "c", "a", "b" })
            addRow(*m_model, QString::fromLatin1(name));
        // The first index points at "c" in column 1, the second at "b" in column 0, so both the
        // move of the row and the kept column are checked.
        const QPersistentModelIndex c(m_model->index(0, 1));
        const QPersistentModelIndex b(m_model->index(2, 0));
        m_model->sort(0, Qt::AscendingOrder);
        QCOMPARE(c.row(), 2);
        QCOMPARE(c.column(), 1);
        QCOMPARE(b.row(), 1);

        m_model->beginAppend();
        // "0" sorts before the letters, so its insertion at the top pushes "b" and "c" down by
        // one. The kept indexes have to move along, hence the check by text.
        addRow(*m_model, QStringLiteral("0"));
        m_model->endAppend();
        QCOMPARE(m_model->text(c.row(), 0), QStringLiteral("c"));
        QCOMPARE(m_model->text(b.row(), 0), QStringLiteral("b"));
    }

    void removesRowsInDisplayOrder()
    {
        for (const char *name : { "d", "b", "a", "c" })
            addRow(*m_model, QString::fromLatin1(name));
        m_model->sort(0, Qt::AscendingOrder);
        // Row 1 is counted in the sorted list a, b, c, d. Coincidentally "b" was also added
        // second, but the rows left must still read in sorted order.
        QVERIFY(m_model->removeRow(1)); // "b"
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "a", "c", "d" }));
        // Three rows are left, so row 2 exists but row 3 does not. The whole request is refused
        // and "d" stays.
        QVERIFY(!m_model->removeRows(2, 2));
        QVERIFY(!m_model->removeRows(-1, 1));
        // A removal leaves the sort mode on, so the new row still goes to its sorted place,
        // between "a" and "c".
        addRow(*m_model, QStringLiteral("b2"));
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "a", "b2", "c", "d" }));
    }

    void ignoresSortOutsideTheColumns()
    {
        addRow(*m_model, QStringLiteral("b"));
        addRow(*m_model, QStringLiteral("a"));
        // The columns are 0 to 6, so 7 is the first number past them. Neither call may turn the
        // sort mode on or move a row.
        m_model->sort(7);
        m_model->sort(-1);
        QVERIFY(!m_model->isSorted());
        QCOMPARE(columnTexts(*m_model, 0), (QStringList { "b", "a" }));
    }

private:
    // Declared before the tester, so the model is destroyed after it even if cleanup() did not
    // run.
    std::unique_ptr<CacheListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(CacheListModelTest)
#include "tst_cache_list_model.moc"
