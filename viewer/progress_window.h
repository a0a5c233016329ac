#pragma once
// The progress window a long command shows over its window: a label, a bar
// and Cancel. It is modal to that window alone, so the window still repaints
// under it while none of its commands can be given.

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace quillet::viewer {

// Shows the progress window over `window`, at `value` of `maximum`.
std::unique_ptr<QProgressDialog> showProgressWindow(
    QWidget *window, const QString &objectName, const QString &label, int maximum, int value);

} // namespace quillet::viewer
