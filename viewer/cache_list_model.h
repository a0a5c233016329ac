#pragma once
// The rows of a cache list: seven texts per row (Name, Internet Address,
// Size, Expires, Last Modified, Last Accessed, Last Checked), held compactly
// for lists of a million rows and more.
//
// Storage: the texts of a row lie one after another in a chunked arena, one
// byte per character when the row is plain ASCII (nearly every row: paths,
// addresses, sizes and dates), else UTF-16. A row record holds where its
// texts start and where each one ends. Rows are never moved: the display
// order is a permutation of row numbers, which sorting rearranges.
//
// Filling: appendRow() outside a batch shows the row at once; between
// beginAppend() and endAppend() rows are collected and shown together with
// one insertion, which is how a whole cache listing arrives.
//
// Sorting compares the column's texts as text, never as numbers or dates:
// letter case is ignored (Unicode simple case folding, as
// QString::compare(..., Qt::CaseInsensitive) does it), and rows with equal
// texts keep the order in which they were added, in either direction. After
// sort() the model stays in sorted mode: rows added later take their sorted
// place, also after clear().
//
// Each row may carry the full local path of its entry, shown as the Name
// cell's tooltip, and the key that tells its entry from others of the same
// address in its store, handed back when the row is deleted. The folder part is kept once for all rows of one folder (a
// cache holds thousands of files side by side), the file name is the Name text.
// Above the path the tooltip names the application, profile and store the
// entry belongs to; below it, the partition (top-level site), container,
// private browsing and other attributes that tell the entry from others of
// its address in its store, and whether the row's site is on the kept-sites
// list.

#include "chunked_rows.h"
#include "large_block.h"
#include "text_arena.h"

#include <keptsites/kept_sites.h>

#include <QAbstractTableModel>
#include <QAnyStringView>
#include <QHash>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

namespace quillet::viewer {

class CacheListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Name, InternetAddress, Size, Expires, LastModified, LastAccessed, LastChecked };
    static constexpr int kColumnCount = 7;
    using RowTexts = std::array<QStringView, kColumnCount>;

    explicit CacheListModel(QObject *parent = nullptr);
    ~CacheListModel() override;

    // The header captions, "Name" to "Last Checked".
    static QStringList defaultHeaders();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // What the base class answers, without its calls back into rowCount and
    // columnCount: views, selections and searches over a million rows ask these often.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
    // Sorts by the texts of `column` and keeps the model sorted from now on.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text of a row, rows counted in display order.
    QString text(int row, int column) const;
    // The same without a copy; the text stays where it is until clear().
    QAnyStringView textView(int row, int column) const;

    // Adds one row: at the end, or at its sorted place in sorted mode.
    // `localPath` is the entry's full path, shown as the Name cell's tooltip;
    // `entryKey` what tells the entry from others of its address in its store.
    void appendRow(const RowTexts &texts, QStringView localPath = {}, QStringView entryKey = {});
    // The same with the local path and key of row `sourceRow` of `source` (a
    // found row copied from the main list), without building the path text.
    void appendRow(const RowTexts &texts, const CacheListModel &source, int sourceRow);
    // The full local path of a row (display order); empty when it has none.
    QString localPath(int row) const;
    // The key of a row's entry (display order), as the control gave it; empty when it has none.
    QString entryKey(int row) const;
    // The kept sites the Name tooltips speak of; none at first.
    void setKeptSites(const keptsites::KeptSites &sites) { m_keptSites = sites; }
    const keptsites::KeptSites &keptSites() const { return m_keptSites; }
    // What the Name tooltip of a kept row adds to the path.
    static QString keptToolTip();
    // The line above the path in the Name tooltip: the application, profile
    // and store the entry at `localPath` belongs to ("Brave (Flatpak) ·
    // Default · cookies"); empty when the current store cannot tell.
    static QString originText(const QString &localPath);
    // The line below the path in the Name tooltip: what the entry's key tells
    // of it ("Partitioned under https://example.com · Container: Work");
    // empty when it tells nothing.
    static QString keyText(const QString &localPath, const QString &key);
    // Rows appended between these two calls are shown together at the end.
    void beginAppend();
    void endAppend();
    bool isAppending() const { return m_appending; }

    // Removes every row; the sort mode stays.
    void clear();

    bool isSorted() const { return m_sorted; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Heap bytes held for the rows (arena chunks, row records, display order).
    std::size_t bytesReserved() const;

private:
    struct Row {
        std::uint32_t chunk; // kWide marks a UTF-16 row
        std::uint32_t offset;
        std::uint32_t ends[kColumnCount]; // end of each text, counted from the row's first character
        std::uint32_t folder; // index into m_folders, kNoFolder, or with kWholePath set
    };
    using DisplayOrder = std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>>;
    static constexpr std::uint32_t kWide = 0x80000000u;
    static constexpr std::uint32_t kNoFolder = 0xFFFFFFFFu;
    // The stored text is the whole path (it does not end with the row's Name).
    static constexpr std::uint32_t kWholePath = 0x80000000u;

    // Where one stored text lies: one byte a character, or UTF-16 when kWide is set in `length`.
    struct Text {
        const void *data;
        std::uint32_t length;
    };
    // A row's sort-column text with the row's number, so sorting touches the row record once.
    struct SortKey {
        Text text;
        std::uint32_t rowNumber;
    };

    Text storedText(std::uint32_t rowNumber, int column) const;
    static QAnyStringView view(Text text);
    static int compareTexts(Text a, Text b);
    QAnyStringView rowText(std::uint32_t rowNumber, int column) const { return view(storedText(rowNumber, column)); }
    std::uint32_t storeRow(const RowTexts &texts, std::uint32_t folder);
    void storeKey(std::uint32_t rowNumber, QStringView key);
    QString keyOf(std::uint32_t rowNumber) const;
    void showRow(std::uint32_t rowNumber);
    // The folder entry for `localPath`, whose file name is `name`.
    std::uint32_t folderOf(QStringView localPath, QStringView name);
    // The index of `folder` in m_folders, added when new, with kWholePath when `whole`.
    std::uint32_t folderIndex(QStringView folder, bool whole);
    // Strict order of two rows under the current sort settings.
    bool sortsBefore(const SortKey &a, const SortKey &b) const;
    void sortRange(DisplayOrder::iterator first, DisplayOrder::iterator last);
    // Rearranges m_order by `rearrange` as one layout change.
    template <typename Rearrange> void changeLayout(Rearrange rearrange);

    TextArena<char> m_narrow;
    TextArena<char16_t> m_wide;
    ChunkedRows<Row> m_rows; // in the order they were added
    DisplayOrder m_order; // display row -> row number
    QStringList m_headers;
    std::vector<QString> m_folders; // folder parts of local paths, each once
    QHash<QString, std::uint32_t> m_folderIndex;
    // The keys of the rows that have one (cookies of stores that hold an
    // address several times), by row number in the order rows were added:
    // most rows have none, so they cost nothing.
    std::vector<std::pair<std::uint32_t, QString>> m_keys;
    // The folders used last: rows of a few folders arrive interleaved, and
    // comparing with these spares a hash look-up (and a copy) per row.
    std::array<std::uint32_t, 4> m_recentFolders { kNoFolder, kNoFolder, kNoFolder, kNoFolder };
    std::size_t m_nextRecent = 0;
    std::size_t m_firstStaged = 0; // first row number of the open batch
    bool m_appending = false;
    bool m_sorted = false;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    keptsites::KeptSites m_keptSites;
};

} // namespace quillet::viewer
