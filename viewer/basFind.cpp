/*
 * Turns a click on a column header into a sort of the list's model, then tells every header
 * section whether it carries the arrow. The caller holds the sort state between clicks.
 */
#include "basFind.h"

#include "cache_list_model.h"
#include "sort_arrow_header.h"

#include "report_list_view.h"

#include <cstdlib>

namespace quillet::viewer {

void ShowSortArrow(ReportList *lvwList, std::int32_t lngColumn, std::int32_t lngImage, bool blnShow)
{
    if (lvwList == nullptr)
        return;
    if (auto *header = qobject_cast<SortArrowHeader *>(lvwList->header()))
        header->setSectionImage(lngColumn, blnShow, blnShow ? lngImage : 0);
}

void ColumnClick(ReportList *lvwList, ColumnSortState &state, int ColumnHeader)
{
    auto *list = lvwList != nullptr ? qobject_cast<CacheListModel *>(lvwList->model()) : nullptr;
    if (list == nullptr)
        return;

    // Complementing swaps the two values: ~0 is -1 and ~-1 is 0.
    if (ColumnHeader == state.SortColumn)
        state.SortDirection = ~state.SortDirection;
    else
        state.SortDirection = 0;
    state.SortColumn = static_cast<std::int16_t>(ColumnHeader);

    // Columns count from 1 here but from 0 in the model. The absolute direction, 0 or 1, doubles
    // as kArrowUp or kArrowDown.
    const int SortKey = ColumnHeader - 1;
    const int SortOrder = std::abs(state.SortDirection);
    list->sort(SortKey, SortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);

    for (int i = 0; i < list->columnCount(); ++i) {
        if (i == SortKey)
            ShowSortArrow(lvwList, SortKey, SortOrder, true);
        else
            ShowSortArrow(lvwList, i, 0, false);
    }
}

} // namespace quillet::viewer
