/*
 * Turns the display texts of an item model's rows into CSV bytes, for memory or for a file. Both
 * destinations go through encodeRows, which feeds a writer one row at a time and leaves the
 * encoded bytes to the caller's sink. A false from the writer ends the export, and the file
 * version then drops what it has written.
 */
#include "csv_export.h"

#include <ansi/ansi_code_page.h>
#include <rows/cache_csv.h>

#include <QAbstractItemModel>
#include <QSaveFile>

#include <array>
#include <string_view>

namespace quillet::viewer {

namespace {

// Hands the encoded bytes of the model's rows, in row order, to `sink`.
bool encodeRows(const QAbstractItemModel &rows, const plat::AnsiCodePage &codePage, rows::CacheCsvWriter::Sink sink)
{
    rows::CacheCsvWriter writer(codePage, std::move(sink));
    const int count = rows.rowCount();
    std::array<QString, kCsvFieldCount> cells;
    for (int row = 0; row < count; ++row) {
        rows::CacheRowTexts texts;
        for (int column = 0; column < kCsvFieldCount; ++column) {
            const auto field = static_cast<std::size_t>(column);
            cells[field] = rows.index(row, column).data(Qt::DisplayRole).toString();
            texts[field] = cells[field];
        }
        if (!writer.writeRow(texts))
            return false;
    }
    // Success depends on this call too: rows that were all accepted still make a failed export
    // when finish() returns false.
    return writer.finish();
}

} // namespace

QByteArray cacheCsvBytes(const QAbstractItemModel &rows)
{
    return cacheCsvBytes(rows, plat::systemAnsiCodePage());
}

QByteArray cacheCsvBytes(const QAbstractItemModel &rows, const plat::AnsiCodePage &codePage)
{
    QByteArray out;
    encodeRows(rows, codePage, [&](std::string_view bytes) {
        out.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return true;
    });
    return out;
}

QString writeCacheCsv(const QString &path, const QAbstractItemModel &rows)
{
    return writeCacheCsv(path, rows, plat::systemAnsiCodePage());
}

QString writeCacheCsv(const QString &path, const QAbstractItemModel &rows, const plat::AnsiCodePage &codePage)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const bool written = encodeRows(rows, codePage, [&](std::string_view bytes) {
        const auto size = static_cast<qint64>(bytes.size());
        // A short write counts as a failure, just like the -1 of an error.
        return file.write(bytes.data(), size) == size;
    });
    // Flushed here rather than by commit(), which does not report a failure
    // of its own last flush and would put a cut-short file in place.
    if (!written || !file.flush()) {
        // Taken before cancelWriting(), which sets an error text of its own over the real reason.
        QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Up to here a return leaves the target untouched, because QSaveFile discards its temporary
    // file when destroyed without a commit.
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace quillet::viewer
