/*
 * Keeps pictures in the order they were added and finds them by that position or by a search
 * through their keys.
 */
#include "image_list.h"

namespace quillet::viewer {

ImageList::ImageList(const QString &name, QSize imageSize, QObject *parent)
    : QObject(parent)
    , m_imageSize(imageSize)
{
    setObjectName(name);
}

void ImageList::add(const QIcon &picture, const QString &key)
{
    m_images.append({ picture, key });
}

// Positions start at 0. A negative one is allowed and gives the null icon: SortArrowHeader asks
// with -1 for a section without a picture.
QIcon ImageList::image(int index) const
{
    return index >= 0 && index < count() ? m_images.at(index).picture : QIcon();
}

// The first of several equal keys wins. An empty key matches nothing, or it would find the
// pictures added without one.
QIcon ImageList::image(const QString &key) const
{
    for (const Image &entry : m_images) {
        if (!key.isEmpty() && entry.key == key)
            return entry.picture;
    }
    return {};
}

} // namespace quillet::viewer
