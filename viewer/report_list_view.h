#pragma once
// The report view both list windows show: a QTreeView over our own list
// model, with a header that shows the sort arrow and hands clicks to the
// window's ColumnClick instead of sorting by itself.

#include <QString>

#include <functional>

class QAbstractItemModel;
class QTreeView;
class QWidget;

namespace quillet::viewer {

class ImageList;
class SortArrowHeader;

struct ReportListView {
    QTreeView *view;
    SortArrowHeader *header;
};

// `columnClick` receives the 1-based number of the clicked column.
ReportListView createReportListView(QWidget *parent, const QString &name, QAbstractItemModel *model, ImageList *arrows,
    int columnWidthPixels, std::function<void(int)> columnClick);

} // namespace quillet::viewer
