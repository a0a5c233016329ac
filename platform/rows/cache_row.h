#pragma once
// The cache entry row: the seven texts that describe one entry, in column
// order. Every list, the Find results, their export and the command line
// hold rows in this order.

#include <QStringView>

#include <array>

namespace quillet::rows {

enum CacheRowField { Name, InternetAddress, Size, Expires, LastModified, LastAccessed, LastChecked };
inline constexpr int kCacheRowFieldCount = 7;

using CacheRowTexts = std::array<QStringView, kCacheRowFieldCount>;

// The text after the last path separator: a row's Name is the file-name part
// of the full path the control reports. Paths on this system separate their
// folders with "/"; a backslash counts too, so addresses and paths written
// with either show their file name.
inline QStringView fileNamePart(QStringView path)
{
    // From the end: a file name is short, the path before it is not.
    for (qsizetype i = path.size(); i > 0; --i) {
        const char16_t c = path[i - 1].unicode();
        if (c == u'/' || c == u'\\')
            return path.mid(i);
    }
    return path;
}

} // namespace quillet::rows
