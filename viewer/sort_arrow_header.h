#pragma once
// A list header whose sections can show a picture from an image list to the
// right of their text, the way the sort column marks its direction. Which
// section shows which picture is kept here, so it can be asked for.

#include "image_list.h"

#include <QHeaderView>
#include <QPointer>
#include <QVector>

namespace quillet::viewer {

class SortArrowHeader final : public QHeaderView {
    Q_OBJECT

public:
    explicit SortArrowHeader(QWidget *parent = nullptr);

    // The pictures sections can show; the header does not own them.
    void setImageList(ImageList *images);
    ImageList *imageList() const { return m_images; }

    // Shows picture `image` right of the text of `section`, or (show false)
    // the text alone. A section outside the header is left alone.
    void setSectionImage(int section, bool show, int image);
    // The picture a section shows, or -1 when it shows its text only.
    int sectionImage(int section) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QPointer<ImageList> m_images;
    QVector<int> m_sectionImages; // -1: text only
};

} // namespace quillet::viewer
