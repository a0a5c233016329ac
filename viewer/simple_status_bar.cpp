/*
 * Shows one text through a label added to the bar as a normal widget, and reads it back from that
 * same label, which is its only store.
 */
#include "simple_status_bar.h"

#include <QLabel>

namespace quillet::viewer {

SimpleStatusBar::SimpleStatusBar(QWidget *parent)
    : QStatusBar(parent)
    , m_text(new QLabel(this))
{
    m_text->setObjectName(QStringLiteral("SimpleText"));
    // Keeps a text that looks like markup from being interpreted; it is shown letter by letter.
    m_text->setTextFormat(Qt::PlainText);
    setSizeGripEnabled(true);
    // The stretch factor gives the label the bar's free width, not just the width of its text.
    addWidget(m_text, 1);
}

QString SimpleStatusBar::simpleText() const
{
    return m_text->text();
}

void SimpleStatusBar::setSimpleText(const QString &text)
{
    m_text->setText(text);
}

} // namespace quillet::viewer
