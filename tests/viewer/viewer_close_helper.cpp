// Runs the main window in a process of its own and ends it the way the test
// asks: "menu" triggers File > Close with rows loaded and selected, "frame"
// closes the window as its frame's close box does. Writes "still running"
// when the program outlives the command, "ended" when the event loop returns,
// and "closing handler ran" when a close event reaches the window.

#include "frmMain.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

class CloseWatcher final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            std::fputs("closing handler ran\n", stdout);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    quillet::test_support::FixtureStore store(quillet::test_support::fiveCookies());
    quillet::viewer::frmMain window;
    window.show();
    window.GetCache();
    window.findChild<QAction *>(QStringLiteral("mnuEditSelectAll"))->trigger();

    if (std::strcmp(argv[1], "menu") == 0) {
        CloseWatcher watcher;
        window.installEventFilter(&watcher);
        window.findChild<QAction *>(QStringLiteral("mnuFileClose"))->trigger();
        std::fputs("still running\n", stdout);
        return 3;
    }

    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(10000, [] {
        std::fputs("still running\n", stdout);
        std::fflush(stdout);
        std::_Exit(4);
    });
    const int result = QApplication::exec();
    std::fputs("ended\n", stdout);
    return result;
}
