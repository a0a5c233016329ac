/*
 * Mirrors the layout of a check box but not its caption: the widget is right to left, while the
 * painter drawing it is set back to left to right.
 */
#include "right_box_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace quillet::viewer {

RightBoxCheckBox::RightBoxCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setLayoutDirection(Qt::RightToLeft);
}

void RightBoxCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the painter is changed. The option was filled from the widget before and stays right to
    // left, which is what puts the box on the right.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

} // namespace quillet::viewer
