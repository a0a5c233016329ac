#include "deletion_run.h"

#include "progress_window.h"

#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>

namespace quillet::viewer {

namespace {

// A deletion that takes longer than this shows where it is.
constexpr std::chrono::milliseconds kShowAfter { 500 };
// How often the progress window reads the counts; the control tells them at
// most about ten times a second.
constexpr std::chrono::milliseconds kRefreshEvery { 100 };

QString progressText(int answered, int inAll)
{
    return QStringLiteral("Deleting entries… %1 of %2").arg(QLocale().toString(answered), QLocale().toString(inAll));
}

} // namespace

std::vector<std::int32_t> runDeletion(
    com::IDispatch &control, DeletionProgress *progress, std::vector<ListedRow> rows, QWidget *window)
{
    if (rows.empty())
        return {};
    if (progress != nullptr)
        progress->reset();
    const int inAll = static_cast<int>(std::min<std::size_t>(rows.size(), INT_MAX));

    std::vector<std::int32_t> answers;
    const std::unique_ptr<QThread> worker(QThread::create([&] { answers = deleteListedRows(control, rows); }));
    worker->setObjectName(QStringLiteral("deletion"));

    // Each turn of the loop ends when the deletion does, or when the input
    // it lets through changes: when the progress window comes up (input to
    // it) and when it goes with Cancel (input waits again).
    QEventLoop loop;
    bool done = false;
    bool turnEnded = false;
    const auto endTurn = [&] {
        turnEnded = true;
        loop.quit();
    };
    QObject::connect(worker.get(), &QThread::finished, &loop, [&] {
        done = true;
        endTurn();
    });

    std::unique_ptr<QProgressDialog> dialog;
    bool cancelled = false;
    int shown = -1; // rows answered as the window shows them
    QTimer refresh;
    refresh.setInterval(kRefreshEvery);
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        if (cancelled) {
            // Asked again until the deletion ends: a request made before the
            // control began its work would otherwise be lost.
            cancelDeletion(control);
            return;
        }
        const int answered = progress == nullptr ? 0 : std::min(progress->read().answered, inAll);
        if (dialog && answered != shown) {
            shown = answered;
            dialog->setLabelText(progressText(answered, inAll));
            dialog->setValue(answered);
        }
    });
    const auto cancel = [&] {
        if (cancelled)
            return;
        cancelled = true;
        cancelDeletion(control);
        endTurn();
    };
    QTimer showLater;
    showLater.setSingleShot(true);
    showLater.setInterval(kShowAfter);
    QObject::connect(&showLater, &QTimer::timeout, &loop, [&] {
        shown = progress == nullptr ? 0 : std::min(progress->read().answered, inAll);
        dialog
            = showProgressWindow(window, QStringLiteral("dlgDeleteProgress"), progressText(shown, inAll), inAll, shown);
        // It stays up until the deletion has ended, whatever the count says.
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, cancel);
        QObject::connect(dialog.get(), &QDialog::rejected, &loop, cancel); // Esc
        refresh.start();
        endTurn();
    });

    worker->start();
    showLater.start();
    while (!done) {
        const bool dialogTakesInput = dialog && dialog->isVisible() && !cancelled;
        turnEnded = false;
        loop.exec(dialogTakesInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (!turnEnded) {
            // The application quits: every event loop was told to end.
            cancelDeletion(control);
            break;
        }
    }
    worker->wait();
    return answers;
}

} // namespace quillet::viewer
