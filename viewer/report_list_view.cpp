#include "report_list_view.h"

#include "image_list.h"
#include "sort_arrow_header.h"

#include <QTreeView>

namespace quillet::viewer {

ReportListView createReportListView(QWidget *parent, const QString &name, QAbstractItemModel *model, ImageList *arrows,
    int columnWidthPixels, std::function<void(int)> columnClick)
{
    auto *view = new QTreeView(parent);
    view->setObjectName(name);

    auto *header = new SortArrowHeader(view);
    header->setObjectName(name + QStringLiteral("Header"));
    header->setImageList(arrows);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setDefaultSectionSize(columnWidthPixels);
    header->setSectionResizeMode(QHeaderView::Interactive);
    view->setHeader(header);

    // A million rows stay fast only with uniform row heights and no sizing to contents.
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(model);
    // The view's own sorting stays off: header clicks go to ColumnClick. Turning
    // it off also makes the sections unclickable, so they are made clickable after.
    view->setSortingEnabled(false);
    header->setSectionsClickable(true);

    QObject::connect(header, &QHeaderView::sectionClicked, view,
        [click = std::move(columnClick)](int logicalIndex) { click(logicalIndex + 1); });
    return { view, header };
}

} // namespace quillet::viewer
