#pragma once
// Answers the next modal window of a given kind while the code under test
// sits in its exec(): polls for the active modal widget and hands it to an
// action, which inspects it and accepts or rejects it. A window the action
// leaves open (a failed check returns early) is rejected, so a failing test
// ends instead of waiting for ever.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename Window> class ModalDriver : public QObject {
public:
    explicit ModalDriver(std::function<void(Window &)> action)
        : m_action(std::move(action))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (window == nullptr || !window->isVisible())
                return;
            m_timer.stop();
            ++m_seen;
            m_action(*window);
            if (window->isVisible() && QApplication::activeModalWidget() == window)
                QMetaObject::invokeMethod(window, "reject");
        });
        m_timer.start();
    }

    // How many windows were answered; 0 when none opened.
    int seen() const { return m_seen; }

private:
    std::function<void(Window &)> m_action;
    QTimer m_timer;
    int m_seen = 0;
};
