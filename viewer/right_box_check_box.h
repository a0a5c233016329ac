#pragma once
// A check box whose box is drawn to the right of its caption. Laid out right
// to left so the box, its click area and the focus frame sit on the right,
// while the caption itself is still drawn left to right: a right-to-left
// paragraph would move the caption's closing ":" to its front.

#include <QCheckBox>

namespace quillet::viewer {

class RightBoxCheckBox final : public QCheckBox {
    Q_OBJECT

public:
    explicit RightBoxCheckBox(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quillet::viewer
