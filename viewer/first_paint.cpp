#include "first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quillet::viewer {

namespace {

// Ends `loop` once `window` is exposed.
class ExposureWatch final : public QObject {
public:
    ExposureWatch(QWindow &window, QEventLoop &loop)
        : m_window(window)
        , m_loop(loop)
    {
        m_window.installEventFilter(this);
    }
    ~ExposureWatch() override { m_window.removeEventFilter(this); }
    ExposureWatch(const ExposureWatch &) = delete;
    ExposureWatch &operator=(const ExposureWatch &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The loop ends after the window has handled the event itself.
        if (watched == &m_window && event->type() == QEvent::Expose && m_window.isExposed())
            m_loop.quit();
        return false;
    }

private:
    QWindow &m_window;
    QEventLoop &m_loop;
};

} // namespace

void showAndDraw(QWidget &window, std::chrono::milliseconds mostWait)
{
    window.show();
    QWindow *handle = window.windowHandle();
    // Events already queued (the expose of a window system that answers at
    // once among them) are handled first; the wait is for one still to come.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (handle != nullptr && !handle->isExposed()) {
        QEventLoop loop;
        const ExposureWatch watch(*handle, loop);
        QTimer::singleShot(mostWait, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    window.repaint(); // drawn and handed to the window system now, not at a later turn
}

} // namespace quillet::viewer
