#pragma once
// Column sorting shared by both list windows: the header click handling and
// the sort arrow beside the header text. Each window keeps its own
// ColumnSortState and acts on its own list only.

#include <cstdint>

namespace quillet::viewer {

class ReportList;

// Pictures of a list's column-header image list.
inline constexpr std::int32_t kArrowUp = 0; // ascending
inline constexpr std::int32_t kArrowDown = 1; // descending

// Shows (blnShow true) picture lngImage of the header's image list to the
// right of the text of header item lngColumn (0-based), or removes it. A list
// whose header cannot show pictures is left as it is.
void ShowSortArrow(ReportList *lvwList, std::int32_t lngColumn, std::int32_t lngImage, bool blnShow);

struct ColumnSortState {
    std::int16_t SortColumn = 0; // 1-based column clicked last; 0 before the first click
    int SortDirection = 0; // 0 ascending, -1 descending
};

// A click on the header of column ColumnHeader (1-based): a new column sorts
// ascending, the same column again flips the direction; the list sorts at
// once and stays sorted, and exactly the sort column shows its arrow.
void ColumnClick(ReportList *lvwList, ColumnSortState &state, int ColumnHeader);

} // namespace quillet::viewer
