#include "csv_export.h"

#include "ansi/ansi_code_page.h"

#include <QAbstractItemModel>
#include <QSaveFile>

#include <string_view>

namespace quillet::viewer {

namespace {

// Calls `sink` with the encoded bytes of a batch of lines at a time, so a
// large list is neither held twice in memory nor written line by line.
template<typename Sink>
bool encodeRows(const QAbstractItemModel &rows, const plat::AnsiCodePage &codePage, Sink &&sink)
{
    constexpr qsizetype kBatchChars = 1 << 16;
    QString batch;
    batch.reserve(kBatchChars + 1024);
    const auto flush = [&] {
        const QStringView view(batch);
        const std::string bytes = codePage.fromUtf16(
            std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
        batch.clear();
        return sink(bytes);
    };

    const int count = rows.rowCount();
    for (int row = 0; row < count; ++row) {
        for (int column = 0; column < kCsvFieldCount; ++column) {
            if (column != 0)
                batch += u',';
            batch += rows.index(row, column).data(Qt::DisplayRole).toString();
        }
        batch += QStringLiteral("\r\n");
        if (batch.size() >= kBatchChars && !flush())
            return false;
    }
    return batch.isEmpty() || flush();
}

} // namespace

QByteArray cacheCsvBytes(const QAbstractItemModel &rows)
{
    return cacheCsvBytes(rows, plat::systemAnsiCodePage());
}

QByteArray cacheCsvBytes(const QAbstractItemModel &rows, const plat::AnsiCodePage &codePage)
{
    QByteArray out;
    encodeRows(rows, codePage, [&](const std::string &bytes) {
        out.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        return true;
    });
    return out;
}

QString writeCacheCsv(const QString &path, const QAbstractItemModel &rows)
{
    return writeCacheCsv(path, rows, plat::systemAnsiCodePage());
}

QString writeCacheCsv(const QString &path, const QAbstractItemModel &rows,
                      const plat::AnsiCodePage &codePage)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const bool written = encodeRows(rows, codePage, [&](const std::string &bytes) {
        const auto size = static_cast<qint64>(bytes.size());
        return file.write(bytes.data(), size) == size;
    });
    // Flushed here rather than by commit(), which does not report a failure
    // of its own last flush and would put a cut-short file in place.
    if (!written || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace quillet::viewer
