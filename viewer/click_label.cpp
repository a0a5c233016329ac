/*
 * Emits clicked() when a left-button release lands inside the label; a press dragged off it counts
 * for nothing.
 */
#include "click_label.h"

#include <QMouseEvent>

namespace quillet::viewer {

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace quillet::viewer
