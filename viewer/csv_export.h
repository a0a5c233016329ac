#pragma once
// The export file of the Find window's results: one line per row in the
// list's current order, the seven cell texts joined by "," without quoting,
// CR LF after every line, in the locale's 8-bit character set. No header; an
// empty list gives an empty file.

#include <rows/cache_row.h>

#include <QByteArray>
#include <QString>

class QAbstractItemModel;

namespace plat {
class AnsiCodePage;
}

namespace quillet::viewer {

inline constexpr int kCsvFieldCount = rows::kCacheRowFieldCount;

// The file's bytes for the rows of `rows`, in the model's row order, in the
// given code page (the system's one when none is named).
QByteArray cacheCsvBytes(const QAbstractItemModel &rows);
QByteArray cacheCsvBytes(const QAbstractItemModel &rows, const plat::AnsiCodePage &codePage);

// Writes the file at `path`. Returns an empty text on success, else the
// reason it could not be written. The new content goes to a temporary file
// beside the target that replaces it only once complete, so a failed write
// leaves an earlier file at `path` as it was.
QString writeCacheCsv(const QString &path, const QAbstractItemModel &rows);
QString writeCacheCsv(const QString &path, const QAbstractItemModel &rows, const plat::AnsiCodePage &codePage);

} // namespace quillet::viewer
