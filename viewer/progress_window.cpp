/*
 * Creates a progress dialog and shows it at once; moving the bar and reacting to Cancel are left
 * to the caller. The dialog is also a child of `window`, so the returned pointer must be let go
 * before that window is destroyed.
 */
#include "progress_window.h"

#include <QProgressDialog>

namespace quillet::viewer {

std::unique_ptr<QProgressDialog> showProgressWindow(
    QWidget *window, const QString &objectName, const QString &label, int maximum, int value)
{
    auto dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, maximum, window);
    dialog->setObjectName(objectName);
    dialog->setWindowModality(Qt::WindowModal);
    // Otherwise QProgressDialog holds itself back for a few seconds and appears only if it expects
    // the work to last.
    dialog->setMinimumDuration(0);
    dialog->setValue(value);
    dialog->show();
    return dialog;
}

} // namespace quillet::viewer
