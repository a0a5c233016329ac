#pragma once
// The application-wide busy pointer (arrow with hourglass) while an object of
// this class lives; the pointer before it comes back when it goes.

#include <QCursor>
#include <QGuiApplication>

namespace quillet::viewer {

class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace quillet::viewer
