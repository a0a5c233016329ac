/*
 * Keeps a picture number for each section and paints that picture after the section's text.
 * setSectionImage records the number and asks for a repaint; paintSection looks it up in the
 * shared image list and leaves sections without a usable picture to the base class. Sections are
 * named by logical index throughout.
 */
#include "sort_arrow_header.h"

#include "image_list.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace quillet::viewer {

namespace {
constexpr int kGap = 4; // pixels between the text and the picture
}

SortArrowHeader::SortArrowHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void SortArrowHeader::setImageList(ImageList *images)
{
    // Held through a QPointer, so once the list is destroyed the sections fall back to plain text
    // instead of using a dangling pointer.
    m_images = images;
    viewport()->update();
}

void SortArrowHeader::setSectionImage(int section, bool show, int image)
{
    if (section < 0 || section >= count())
        return;
    // The vector grows only as far as needed: a first picture for section 3 makes four entries,
    // with 0 to 2 at -1.
    if (m_sectionImages.size() <= section)
        m_sectionImages.resize(section + 1, -1);
    m_sectionImages[section] = show ? image : -1;
    updateSection(section);
}

int SortArrowHeader::sectionImage(int section) const
{
    // Sections beyond the highest one ever set have no entry yet and count as text only.
    if (section < 0 || section >= count() || section >= m_sectionImages.size())
        return -1;
    return m_sectionImages.at(section);
}

void SortArrowHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const int image = sectionImage(logicalIndex);
    const QIcon picture = m_images ? m_images->image(image) : QIcon();
    // Covers no number, a number outside the list, and a missing list, so m_images can be used
    // unchecked further down.
    if (image < 0 || picture.isNull()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    // Background, then the text shortened to leave room, then the picture right after it.
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const QSize pictureSize = m_images->imageSize();
    QRect textRect = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    // With a 16-pixel picture the text gives up 20 pixels, 16 and the gap, so even a shortened
    // text leaves room for it.
    textRect.setRight(textRect.right() - pictureSize.width() - kGap);
    option.rect = textRect;
    // In a very narrow section the width left can be negative, hence the floor of 0.
    option.text = option.fontMetrics.elidedText(option.text, Qt::ElideRight, qMax(0, textRect.width()));
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);

    // Measured on the text as shortened, so the picture follows what is really drawn. Vertically
    // it is centred: 16 pixels in a height of 24 start 4 below the top.
    const int x = textRect.left() + option.fontMetrics.horizontalAdvance(option.text) + kGap;
    const int y = rect.top() + (rect.height() - pictureSize.height()) / 2;
    painter->save();
    // In a section narrower than the picture this keeps it off the neighbouring section. The
    // painter belongs to the caller, so the clip is undone afterwards.
    painter->setClipRect(rect);
    picture.paint(painter, QRect(QPoint(x, y), pictureSize));
    painter->restore();
}

} // namespace quillet::viewer
