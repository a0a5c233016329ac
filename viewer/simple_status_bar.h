#pragma once
// A status bar in simple mode: one text across the whole bar. The text sits in
// a label rather than in QStatusBar's temporary message, which menus clear
// whenever the pointer passes over an entry.

#include <QStatusBar>

class QLabel;

namespace quillet::viewer {

class SimpleStatusBar final : public QStatusBar {
    Q_OBJECT

public:
    explicit SimpleStatusBar(QWidget *parent = nullptr);

    QString simpleText() const;
    void setSimpleText(const QString &text);

private:
    QLabel *m_text;
};

} // namespace quillet::viewer
