#pragma once
// A list of same-sized pictures, each reachable by position and, when it has
// one, by key; windows hand it to the toolbar or the list header that draws them.

#include <QIcon>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

namespace quillet::viewer {

class ImageList final : public QObject {
    Q_OBJECT

public:
    ImageList(const QString &name, QSize imageSize, QObject *parent = nullptr);

    QSize imageSize() const { return m_imageSize; }
    int count() const { return static_cast<int>(m_images.size()); }
    void add(const QIcon &picture, const QString &key = {});
    // A null icon when there is no such picture.
    QIcon image(int index) const;
    QIcon image(const QString &key) const;

private:
    struct Image {
        QIcon picture;
        QString key;
    };
    QSize m_imageSize;
    QVector<Image> m_images;
};

} // namespace quillet::viewer
