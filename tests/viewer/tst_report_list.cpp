// The report list both windows show, on its own over a small list: it must
// look and move like a list of rows, although it is built on a table view.

#include "cache_list_model.h"
#include "image_list.h"
#include "report_list_view.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace quillet::viewer;

namespace {

constexpr int kRows = 50;

struct Fixture {
    Fixture()
    {
        for (int row = 0; row < kRows; ++row) {
            const QString name = QStringLiteral("file%1").arg(row, 3, 10, QLatin1Char('0'));
            model.appendRow({ name, QStringLiteral("http://host.example/") + name, QStringLiteral("1"),
                QStringLiteral("e"), QStringLiteral("m"), QStringLiteral("a"), QStringLiteral("c") });
        }
        list = createReportListView(&window, QStringLiteral("lvwTest"), &model, &arrows, 150, [](int) {}).view;
        list->setGeometry(0, 0, 300, 200); // narrower than its seven columns, a few rows high
        window.resize(300, 200);
        window.show();
        list->setFocus();
        list->setCurrentIndex(model.index(kRows / 2, 0));
    }
    int currentRow() const { return list->currentIndex().row(); }

    // The window, and with it the list, goes before the model and pictures it shows.
    CacheListModel model;
    ImageList arrows { QStringLiteral("imgTest"), QSize(16, 16) };
    QWidget window;
    ReportList *list = nullptr;
};

} // namespace

class ReportListTest : public QObject {
    Q_OBJECT

private slots:
    void keysMoveBetweenRows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("row");
        QTest::newRow("Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers() << 0;
        QTest::newRow("End") << int(Qt::Key_End) << Qt::KeyboardModifiers() << kRows - 1;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << kRows - 1;
        QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << kRows / 2 + 1;
        QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << kRows / 2 - 1;
        // The current row stays: Left and Right scroll, Tab leaves the list.
        QTest::newRow("Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << kRows / 2;
        QTest::newRow("Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << kRows / 2;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << kRows / 2;
    }
    void keysMoveBetweenRows()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, row);
        Fixture f;
        QTest::keyClick(f.list, Qt::Key(key), modifiers);
        QCOMPARE(f.currentRow(), row);
        // Moving without Ctrl selects the whole row the cursor lands on, never a single cell.
        if (row != kRows / 2 && modifiers == Qt::NoModifier) {
            QVERIFY(f.list->selectionModel()->isRowSelected(row, {}));
            QCOMPARE(f.list->selectionModel()->selectedRows().size(), 1);
        }
    }

    void leftAndRightScrollSideways()
    {
        Fixture f;
        QScrollBar *bar = f.list->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(f.list, Qt::Key_Right);
        QVERIFY(bar->value() > 0);
        const int scrolled = bar->value();
        QTest::keyClick(f.list, Qt::Key_Right);
        QVERIFY(bar->value() > scrolled);
        QTest::keyClick(f.list, Qt::Key_Left);
        QTest::keyClick(f.list, Qt::Key_Left);
        QCOMPARE(bar->value(), 0);
    }

    // Rows as high as those of a tree view over the same rows, also after the font changes.
    void rowsAreAsHighAsAListsRows()
    {
        Fixture f;
        QTreeView tree(&f.window);
        tree.setUniformRowHeights(true);
        tree.setRootIsDecorated(false);
        tree.setModel(&f.model);
        tree.show();
        QCoreApplication::processEvents();
        QCOMPARE(f.list->rowHeight(0), tree.visualRect(f.model.index(0, 0)).height());

        QFont larger = f.list->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        f.list->setFont(larger);
        tree.setFont(larger);
        QCoreApplication::processEvents();
        QCOMPARE(f.list->rowHeight(kRows - 1), tree.visualRect(f.model.index(kRows - 1, 0)).height());
        QVERIFY(f.list->rowHeight(0) > 0);
    }

    // The focus frame is drawn around the whole current row, not only its current cell.
    void theFocusFrameSpansTheCurrentRow()
    {
        Fixture f;
        f.list->setCurrentIndex(f.model.index(1, 0));
        f.list->selectionModel()->clearSelection(); // only the frame tells the current row
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.list->setFocus();
        QTRY_VERIFY(f.list->hasFocus());
        const QImage focused = f.list->viewport()->grab().toImage();
        f.list->clearFocus();
        QTRY_VERIFY(!f.list->hasFocus());
        const QImage unfocused = f.list->viewport()->grab().toImage();

        // Along the top edge of the row, right of its first cell.
        const int y = f.list->rowViewportPosition(1);
        const int firstCellEnd = f.list->columnWidth(0);
        int differing = 0;
        for (int x = firstCellEnd + 1; x < focused.width(); ++x)
            differing += focused.pixel(x, y) != unfocused.pixel(x, y) ? 1 : 0;
        QVERIFY(differing > (focused.width() - firstCellEnd) / 2);
    }

    void showsNoGridAndNoRowNumbers()
    {
        Fixture f;
        QVERIFY(!f.list->showGrid());
        QVERIFY(f.list->verticalHeader()->isHidden());
        QVERIFY(f.list->header()->isVisible());
    }
};

QTEST_MAIN(ReportListTest)
#include "tst_report_list.moc"
