#pragma once
// The dialogs' twip layouts were made for 8.25-point text; with larger text
// their labels would not fit their boxes.

#include <QFont>
#include <QWidget>

namespace quillet::viewer {

inline constexpr double kLayoutPointSize = 8.25;

inline void useLayoutFont(QWidget &window)
{
    QFont text = window.font();
    text.setPointSizeF(kLayoutPointSize);
    window.setFont(text);
}

} // namespace quillet::viewer
