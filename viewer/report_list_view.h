#pragma once
// The report view both list windows show: rows of seven columns over our own
// list model, selected as whole rows, with a header that shows the sort arrow
// and hands clicks to the window's ColumnClick instead of sorting by itself.
//
// It is a table view made to look and behave like a list in report mode: no
// grid, no row numbers, the focus frame around the whole current row, Home
// and End going to the first and last row, Left and Right scrolling sideways.
// A table view keeps no record per row (a tree view keeps one of 40 bytes for
// every row it shows, built anew at each layout), so a list of a million rows
// fills and sorts without a second copy of its rows' structure.

#include <QString>
#include <QTableView>

#include <functional>

class QAbstractItemModel;
class QWidget;

namespace quillet::viewer {

class ImageList;
class SortArrowHeader;

class ReportList final : public QTableView {
    Q_OBJECT

public:
    explicit ReportList(QWidget *parent = nullptr);

    // The column header (the sort arrows live there).
    QHeaderView *header() const { return horizontalHeader(); }

protected:
    void changeEvent(QEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Draws `index`'s row again across the whole width, as its focus frame spans it.
    void updateRow(const QModelIndex &index);
    // Every row as high as one line of text in the view's font with the style's item margins.
    void fitRowHeight();
};

struct ReportListView {
    ReportList *view;
    SortArrowHeader *header;
};

// `columnClick` receives the 1-based number of the clicked column.
ReportListView createReportListView(QWidget *parent, const QString &name, QAbstractItemModel *model, ImageList *arrows,
    int columnWidthPixels, std::function<void(int)> columnClick);

} // namespace quillet::viewer
