#pragma once
// Reads what a test needs of a Chromium simple-cache entry file on its own,
// so that tests can tell what the product should make of it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace quillet::test_support {

// The site a Chromium cache entry was cached for: "https://shop.example" for
// the key "1/0/_dk_https://shop.example https://shop.example <URL>". The key
// follows a 24-byte header whose third word is its length. Empty for a file
// that is not an entry file or a key that is not partitioned.
inline QString chromiumTopFrameSite(const QString &entryFile)
{
    QFile file(entryFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(24 + 4096);
    if (head.size() < 24)
        return {};
    quint32 length = 0;
    std::memcpy(&length, head.constData() + 12, sizeof length);
    const QByteArray key = head.mid(24, static_cast<qsizetype>(length));
    const qsizetype dk = key.indexOf("_dk_");
    if (dk < 0)
        return {};
    return QString::fromUtf8(key.mid(dk + 4, key.indexOf(' ', dk) - dk - 4));
}

} // namespace quillet::test_support
