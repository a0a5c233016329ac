/*
 * Makes a table view act as a list of whole rows and joins it to a header that reports clicks
 * instead of sorting. The focus frame is a joint effort: the delegate takes it from the single
 * cells, paintEvent draws one around the current row, and the focus and current-row handlers
 * repaint that row so no old frame stays behind. All rows share one height, measured through the
 * style and measured again when font or style changes.
 */
#include "report_list_view.h"

#include "image_list.h"
#include "sort_arrow_header.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace quillet::viewer {

namespace {

// Cells draw no focus frame of their own: the view draws one around the whole current row.
class RowFocusDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The delegate paints from the option filled here, so clearing this one flag drops the cell's
    // frame while selection and the other states stay.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

ReportList::ReportList(QWidget *parent)
    : QTableView(parent)
{
    // The view does not take ownership of a delegate set on it; the parent given here is what
    // frees it.
    setItemDelegate(new RowFocusDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1); // the header's own minimum is that of a caption, not of a row
    fitRowHeight();
}

// Measures one sample item instead of the rows, so the cost does not grow with the list.
// HasDisplay has to be set, or the style would leave the text out of the size. With the Fixed
// resize mode the result holds for every row.
void ReportList::fitRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = QStringLiteral("Xy");
    option.features |= QStyleOptionViewItem::HasDisplay;
    verticalHeader()->setDefaultSectionSize(
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

void ReportList::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

// The view makes the returned index current, so each case answers with the cell to go to, or with
// the present one to stay.
QModelIndex ReportList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    switch (cursorAction) {
    case MoveHome:
    case MoveEnd: {
        // As in a list: the first or last row, whatever the modifiers.
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        if (rows == 0)
            return {};
        // Keeping the column avoids a sideways jump: End from column 3 of 1000 rows goes to row
        // 999, column 3.
        const int column = current.isValid() ? current.column() : 0;
        return model()->index(cursorAction == MoveHome ? 0 : rows - 1, column, rootIndex());
    }
    case MoveLeft:
    case MoveRight: {
        // As in a list: sideways scrolling, the current row stays.
        QScrollBar *bar = horizontalScrollBar();
        // The scroll bar holds the value within its range, so neither edge needs a check.
        bar->setValue(bar->value() + (cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep()));
        return current;
    }
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

// An invalid index is normal here: currentChanged passes one when no row was current before, and
// the focus handlers do so in a list without a current row.
void ReportList::updateRow(const QModelIndex &index)
{
    if (index.isValid())
        viewport()->update(0, rowViewportPosition(index.row()), viewport()->width(), rowHeight(index.row()));
}

void ReportList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Both rows need it: the one left must lose its frame and the one entered must gain it, over
    // all their cells.
    updateRow(previous);
    updateRow(current);
}

void ReportList::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    updateRow(currentIndex());
}

void ReportList::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    updateRow(currentIndex());
}

void ReportList::paintEvent(QPaintEvent *event)
{
    // The cells come first, as they would otherwise paint over the frame.
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || !model())
        return;
    const int top = rowViewportPosition(current.row());
    const int height = rowHeight(current.row());
    // A row 20 pixels high at top -20 ends exactly at 0 and counts as out of sight; at -19 one
    // pixel still shows and the frame is drawn.
    if (top + height <= 0 || top >= viewport()->height())
        return; // the current row is scrolled out of sight
    // The frame spans the columns, not the viewport: seven columns of 100 pixels scrolled by 30
    // give left -30 and right 670. Taking column 0 as the leftmost and the last as the rightmost
    // holds because createReportListView forbids moving sections.
    const int left = columnViewportPosition(0);
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    const int right = columnViewportPosition(lastColumn) + columnWidth(lastColumn);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = QRect(left, top, right - left, height);
    // Some styles draw the focus frame only with this flag, so without it the row could stay
    // unmarked.
    option.state |= QStyle::State_KeyboardFocusChange;
    // The colour the frame is drawn against, as a tree view with all columns showing focus picks it.
    option.backgroundColor = palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled,
        selectionModel() && selectionModel()->isRowSelected(current.row(), rootIndex()) ? QPalette::Highlight
                                                                                        : QPalette::Window);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// `parent` owns the view and the view owns the header; the returned struct only points to them.
// `columnClick` must not be empty, as each header click calls it unchecked.
ReportListView createReportListView(QWidget *parent, const QString &name, QAbstractItemModel *model, ImageList *arrows,
    int columnWidthPixels, std::function<void(int)> columnClick)
{
    auto *view = new ReportList(parent);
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
    // The header has to be in place before the sorting is set below, as that call acts on
    // whichever header the view has at the time.
    view->setHorizontalHeader(header);

    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(model);
    // The view's own sorting stays off: header clicks go to ColumnClick. Turning
    // it off also makes the sections unclickable, so they are made clickable after.
    view->setSortingEnabled(false);
    header->setSectionsClickable(true);

    // Sections count from 0, so a click on the first column is passed on as 1.
    QObject::connect(header, &QHeaderView::sectionClicked, view,
        [click = std::move(columnClick)](int logicalIndex) { click(logicalIndex + 1); });
    return { view, header };
}

} // namespace quillet::viewer
