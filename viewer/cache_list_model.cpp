/*
 * Stores rows as numbered records and shows them through m_order, so sorting and removing rows
 * touch that list of numbers and leave the records alone. An added row gets its folder, texts and
 * key stored first, and is then shown, either at once by showRow() or with its whole batch by
 * endAppend(). A full sort, a single insertion and the merge after a batch all decide by
 * sortsBefore(), so they agree on one order. Row numbers grow until clear() starts them again, and
 * the key look-up relies on that growth.
 */
#include "cache_list_model.h"

#include <quillet/host/kept_entry.h>
#include <quillet/host/listed_entry.h>

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

namespace quillet::viewer {

namespace {

// A text longer than this is cut, so a row's offsets always fit 32 bits.
constexpr qsizetype kLongestText = qsizetype { 1 } << 28;

// Measuring and copying must both use this length, because storeRow() adds up the ends before it
// copies. Seven texts of 2^28 units make 1,879,048,192, still below 2^31, the bit that kWide
// takes.
qsizetype storedLength(QStringView text)
{
    return std::min(text.size(), kLongestText);
}

// Copies `n` UTF-16 units to `out` one byte each and returns the bitwise OR
// of them all, from which the caller tells whether they were all ASCII. Most
// texts of a row are short (a size, a date, a file name), so the copy goes
// eight or four units at a time, the last group overlapping the one before,
// rather than leaving a tail to a loop of single units.
using Units8 = std::uint16_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Units4 = std::uint16_t __attribute__((vector_size(8)));
using Bytes4 = std::uint8_t __attribute__((vector_size(4)));

// Needs n to be at least one group, since the last group starts at n - kLanes. Loading and storing
// through memcpy means that neither pointer has to be aligned.
template <typename Units, typename Bytes> char16_t narrowInGroups(const char16_t *from, std::size_t n, char *out)
{
    constexpr std::size_t kLanes = sizeof(Bytes);
    Units seen {};
    const auto copyGroup = [&](std::size_t at) {
        Units units;
        std::memcpy(&units, from + at, sizeof units);
        seen |= units;
        // The conversion keeps the low byte of each unit, so the copy is faithful only if the
        // caller finds the returned OR below 0x80.
        const Bytes bytes = __builtin_convertvector(units, Bytes);
        std::memcpy(out + at, &bytes, sizeof bytes);
    };
    std::size_t at = 0;
    for (; at + kLanes <= n; at += kLanes)
        copyGroup(at);
    // With n = 11 and groups of eight, the loop copies units 0 to 7 and this call copies 3 to 10.
    // Units 3 to 7 are written twice with the same bytes.
    if (at < n)
        copyGroup(n - kLanes);
    std::uint16_t all = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        all = static_cast<std::uint16_t>(all | seen[lane]);
    return static_cast<char16_t>(all);
}

// Picks the widest group that fits into n, which keeps the precondition of narrowInGroups(). An
// empty text reaches the plain loop, writes nothing and returns 0, which counts as ASCII.
char16_t narrowCopy(const char16_t *from, std::size_t n, char *out)
{
    if (n >= 8)
        return narrowInGroups<Units8, Bytes8>(from, n, out);
    if (n >= 4)
        return narrowInGroups<Units4, Bytes4>(from, n, out);
    char16_t seen = 0;
    for (std::size_t i = 0; i < n; ++i) {
        seen |= from[i];
        out[i] = static_cast<char>(from[i]);
    }
    return seen;
}

// Exact equality, inline: most folders compared differ in length.
bool sameText(const QString &a, QStringView b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.data(), static_cast<std::size_t>(b.size()) * 2) == 0;
}

} // namespace

CacheListModel::CacheListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(defaultHeaders())
{
}

CacheListModel::~CacheListModel() = default;

// The order must match the Column enum, because headerData() picks a caption by section number.
QStringList CacheListModel::defaultHeaders()
{
    return { QStringLiteral("Name"), QStringLiteral("Internet Address"), QStringLiteral("Size"),
        QStringLiteral("Expires"), QStringLiteral("Last Modified"), QStringLiteral("Last Accessed"),
        QStringLiteral("Last Checked") };
}

int CacheListModel::rowCount(const QModelIndex &parent) const
{
    // Counts displayed rows, not stored ones: rows of an open batch and removed rows have records
    // in m_rows but no place in m_order. A cell has no rows beneath it, hence 0 for a valid
    // parent.
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int CacheListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QModelIndex CacheListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || column >= kColumnCount
        || static_cast<std::size_t>(row) >= m_order.size())
        return {};
    return createIndex(row, column);
}

Qt::ItemFlags CacheListModel::flags(const QModelIndex &index) const
{
    if (index.model() != this || index.row() < 0 || index.column() < 0 || index.column() >= kColumnCount
        || static_cast<std::size_t>(index.row()) >= m_order.size())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant CacheListModel::data(const QModelIndex &index, int role) const
{
    // This check also turns away indexes of another model or beyond the current rows, so
    // textView() below can go without a range check of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::ToolTipRole && index.column() == Name) {
        const QString path = localPath(index.row());
        QStringList lines;
        if (const QString origin = originText(path); !origin.isEmpty())
            lines << origin;
        if (!path.isEmpty())
            lines << path;
        const QString key = entryKey(index.row());
        if (const QString told = keyText(path, key); !told.isEmpty())
            lines << told;
        if (host::keepsListedEntry(m_keptSites, textView(index.row(), InternetAddress), path, key))
            lines << keptToolTip();
        // With no line to show, the answer is an invalid QVariant, the model's way of saying that
        // there is no tooltip.
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    return {};
}

QString CacheListModel::originText(const QString &localPath)
{
    return host::originText(localPath);
}

QString CacheListModel::keyText(const QString &localPath, const QString &key)
{
    return host::keyText(localPath, key);
}

QString CacheListModel::keptToolTip()
{
    return QStringLiteral("Kept: its site is on the kept-sites list, so deleting leaves it in place.");
}

QVariant CacheListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// A text begins where the one before it ends. With ends of 8, 28 and 31, column 2 begins at 28 and
// is 31 - 28 = 3 characters long. Positions count characters, so they serve both arenas alike. For
// a wide row the flag is taken off the chunk number before the look-up and put on the length, so
// that a Text tells its own encoding.
CacheListModel::Text CacheListModel::storedText(std::uint32_t rowNumber, int column) const
{
    const Row &row = m_rows[rowNumber];
    const std::uint32_t begin = column == 0 ? 0 : row.ends[column - 1];
    const std::uint32_t length = row.ends[column] - begin;
    if ((row.chunk & kWide) != 0)
        return { m_wide.at({ row.chunk & ~kWide, row.offset }) + begin, length | kWide };
    return { m_narrow.at({ row.chunk, row.offset }) + begin, length };
}

QAnyStringView CacheListModel::view(Text text)
{
    const auto length = static_cast<qsizetype>(text.length & ~kWide);
    if ((text.length & kWide) != 0)
        return QStringView(static_cast<const char16_t *>(text.data), length);
    // Narrow rows hold nothing but ASCII, so reading them as Latin-1 gives back the exact
    // characters.
    return QLatin1StringView(static_cast<const char *>(text.data), length);
}

// Letter case ignored by simple case folding. Two ASCII texts, nearly every
// pair, are compared here byte by byte, folding A-Z as the Unicode folding
// does; any other pair goes to Qt's comparison, so the order is one order.
int CacheListModel::compareTexts(Text a, Text b)
{
    if (((a.length | b.length) & kWide) == 0) {
        const auto *x = static_cast<const unsigned char *>(a.data);
        const auto *y = static_cast<const unsigned char *>(b.data);
        const std::uint32_t n = std::min(a.length, b.length);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Folding towards lower case decides where the characters between Z and a go: '_' (95)
            // comes before 'B', which counts as 98. Folding to upper case would reverse the two.
            const int cx = x[i] >= 'A' && x[i] <= 'Z' ? x[i] + ('a' - 'A') : x[i];
            const int cy = y[i] >= 'A' && y[i] <= 'Z' ? y[i] + ('a' - 'A') : y[i];
            if (cx != cy)
                return cx - cy;
        }
        // When one text is the start of the other, the shorter comes first, as "Ab" before "abc".
        // The lengths are unsigned, so they are compared rather than subtracted.
        return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
    }
    return QAnyStringView::compare(view(a), view(b), Qt::CaseInsensitive);
}

// Takes row and column unchecked, so the caller must pass a displayed row; text() is the variant
// that accepts any numbers.
QAnyStringView CacheListModel::textView(int row, int column) const
{
    return rowText(m_order[static_cast<std::size_t>(row)], column);
}

QString CacheListModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount)
        return {};
    return textView(row, column).toString();
}

QString CacheListModel::localPath(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const std::uint32_t rowNumber = m_order[static_cast<std::size_t>(row)];
    const std::uint32_t folder = m_rows[rowNumber].folder;
    // This test has to come before the flag is looked at, because kNoFolder has the kWholePath bit
    // set too.
    if (folder == kNoFolder)
        return {};
    QString path = m_folders[folder & ~kWholePath];
    if ((folder & kWholePath) == 0)
        path += rowText(rowNumber, Name).toString();
    return path;
}

std::uint32_t CacheListModel::folderOf(QStringView localPath, QStringView name)
{
    if (localPath.isEmpty())
        return kNoFolder;
    // The name is usually the tail of the path itself (frmMain cuts it from there).
    const bool endsWithName
        = (name.data() + name.size() == localPath.data() + localPath.size() && name.size() <= localPath.size())
        || localPath.endsWith(name);
    // For "/c/f_01" with the name "f_01" the folder kept is "/c/", separator included, so
    // localPath() can simply join the two. If the name is not the tail, the full path is kept and
    // flagged so that no name is added to it. An empty name counts as a tail and leaves the path
    // uncut.
    return folderIndex(endsWithName ? localPath.chopped(name.size()) : localPath, !endsWithName);
}

// Looks through the recently used folders first, then the hash, and adds the folder only when both
// miss. The flag goes on the returned index, not into the table, so one stored text can serve as a
// folder for one row and as a whole path for another.
std::uint32_t CacheListModel::folderIndex(QStringView folder, bool whole)
{
    std::uint32_t index = kNoFolder;
    for (const std::uint32_t recent : m_recentFolders) {
        if (recent != kNoFolder && sameText(m_folders[recent], folder)) {
            index = recent;
            break;
        }
    }
    if (index == kNoFolder) {
        const QString key = folder.toString();
        const auto found = m_folderIndex.constFind(key);
        if (found != m_folderIndex.cend()) {
            index = found.value();
        } else {
            // The index is the size before the push, and both containers must grow together, or
            // later look-ups would lead to the wrong folder. The two share one string buffer, as
            // QString copies do.
            index = static_cast<std::uint32_t>(m_folders.size());
            m_folders.push_back(key);
            m_folderIndex.insert(key, index);
        }
        // Overwrites the slot filled longest ago. A hit in the loop above changes nothing here, so
        // a folder in steady use can still drop out and is then found again through the hash.
        m_recentFolders[m_nextRecent] = index;
        m_nextRecent = (m_nextRecent + 1) % m_recentFolders.size();
    }
    return whole ? index | kWholePath : index;
}

// Stores the texts and the record but shows nothing; the returned row number stays valid until
// clear().
std::uint32_t CacheListModel::storeRow(const RowTexts &texts, std::uint32_t folder)
{
    Row row {};
    row.folder = folder;
    std::uint32_t end = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        // The ends are running totals: texts of 8, 20 and 3 units give 8, 28 and 31. The final
        // total is the space needed for the row.
        end += static_cast<std::uint32_t>(storedLength(texts[static_cast<std::size_t>(column)]));
        row.ends[column] = end;
    }

    // Nearly every row is plain ASCII (paths, addresses, sizes and dates): it
    // is narrowed while it is copied, and stored again as UTF-16 only when a
    // character beyond ASCII turned up.
    char *narrow = nullptr;
    const auto place = m_narrow.allocate(end, &narrow);
    char16_t seen = 0;
    for (QStringView text : texts) {
        const auto n = static_cast<std::size_t>(storedLength(text));
        seen |= narrowCopy(text.utf16(), n, narrow);
        narrow += n;
    }
    // One character is enough to make the entire row wide: an é (0xE9) lifts the OR to 0x80 or
    // more.
    if (seen < 0x80) {
        row.chunk = place.chunk;
        row.offset = place.offset;
    } else {
        // The narrowed bytes may have lost their upper halves, so the space is returned and the
        // texts are copied afresh from the caller's views.
        m_narrow.giveBack(place, end);
        char16_t *out = nullptr;
        const auto widePlace = m_wide.allocate(end, &out);
        for (QStringView text : texts) {
            const auto n = static_cast<std::size_t>(storedLength(text));
            std::copy_n(text.utf16(), n, out);
            out += n;
        }
        row.chunk = widePlace.chunk | kWide;
        row.offset = widePlace.offset;
    }
    m_rows.push_back(row);
    return static_cast<std::uint32_t>(m_rows.size() - 1);
}

// Row numbers are unique, so two different rows never compare as equal. That is why std::sort,
// which is not stable, is enough, and why reversing the direction leaves ties alone.
bool CacheListModel::sortsBefore(const SortKey &a, const SortKey &b) const
{
    const int order = compareTexts(a.text, b.text);
    if (order != 0)
        return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
    return a.rowNumber < b.rowNumber; // equal texts keep the order in which they were added
}

void CacheListModel::sortRange(DisplayOrder::iterator first, DisplayOrder::iterator last)
{
    // Sorting keys that already point at their texts reads each row record
    // once instead of at every comparison.
    std::vector<SortKey> keys;
    // The keys point into the arenas, so no row may be stored or cleared while they are in use.
    keys.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it)
        keys.push_back({ storedText(*it, m_sortColumn), *it });
    std::sort(keys.begin(), keys.end(), [this](const SortKey &a, const SortKey &b) { return sortsBefore(a, b); });
    for (const SortKey &key : keys)
        *first++ = key.rowNumber;
}

// The callback may only permute m_order. Adding or dropping numbers needs the insert and remove
// signals instead.
template <typename Rearrange> void CacheListModel::changeLayout(Rearrange rearrange)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Fetched after the signal, because its receivers may create persistent indexes in answer to
    // it, and these have to be moved as well.
    const QModelIndexList persistent = persistentIndexList();
    DisplayOrder before;
    if (!persistent.isEmpty())
        before = m_order;

    rearrange();

    if (!persistent.isEmpty()) {
        // Where each row number stands now, to move the views' kept indexes along.
        std::vector<std::uint32_t> position(m_rows.size());
        // The table is indexed by row number, so it is sized by m_rows, which still counts removed
        // rows. If the order goes from 0, 1, 2 to 2, 0, 1, an index on display row 0 stands for
        // row number 0 and moves to display row 1.
        for (std::size_t i = 0; i < m_order.size(); ++i)
            position[m_order[i]] = static_cast<std::uint32_t>(i);
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &old : persistent) {
            const std::uint32_t rowNumber = before[static_cast<std::size_t>(old.row())];
            moved.append(index(static_cast<int>(position[rowNumber]), old.column()));
        }
        changePersistentIndexList(persistent, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CacheListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // The settings must be in place before the layout change, as sortsBefore() reads them. During
    // an open batch this orders the displayed rows only; endAppend() later merges the others by
    // the same settings.
    m_sorted = true;
    m_sortColumn = column;
    m_sortOrder = order;
    changeLayout([this] { sortRange(m_order.begin(), m_order.end()); });
}

void CacheListModel::appendRow(const RowTexts &texts, QStringView localPath, QStringView entryKey)
{
    // The name is cut as storeRow() will cut it, since localPath() joins the folder to the stored
    // Name and not to the text passed in.
    const std::uint32_t rowNumber = storeRow(texts, folderOf(localPath, texts[Name].left(storedLength(texts[Name]))));
    // The key is stored before the row is shown, so a view that asks for the tooltip during the
    // insertion already finds it.
    storeKey(rowNumber, entryKey);
    showRow(rowNumber);
}

void CacheListModel::appendRow(const RowTexts &texts, const CacheListModel &source, int sourceRow)
{
    std::uint32_t folder = kNoFolder;
    if (sourceRow >= 0 && sourceRow < source.rowCount()) {
        // Folder indexes mean something only within their own model, so the folder's text is
        // looked up again here. Unless the whole path was kept, the path is rebuilt from the Name
        // in `texts`, which must therefore equal that of the source row. A source row out of range
        // gives a row without path or key.
        const std::uint32_t sourceFolder = source.m_rows[source.m_order[static_cast<std::size_t>(sourceRow)]].folder;
        if (sourceFolder != kNoFolder)
            folder = folderIndex(source.m_folders[sourceFolder & ~kWholePath], (sourceFolder & kWholePath) != 0);
    }
    const std::uint32_t rowNumber = storeRow(texts, folder);
    if (sourceRow >= 0 && sourceRow < source.rowCount())
        storeKey(rowNumber, source.keyOf(source.m_order[static_cast<std::size_t>(sourceRow)]));
    showRow(rowNumber);
}

void CacheListModel::storeKey(std::uint32_t rowNumber, QStringView key)
{
    // Must be called in order of row number, at most once per row: keyOf() searches this vector by
    // halving.
    if (!key.isEmpty())
        m_keys.emplace_back(rowNumber, key.toString());
}

QString CacheListModel::keyOf(std::uint32_t rowNumber) const
{
    // Finds the first key whose number is not below the one wanted. With keys for rows 3 and 9,
    // asking for 5 lands on 9, and the check for equality below turns that into an empty key.
    const auto found = std::lower_bound(m_keys.begin(), m_keys.end(), rowNumber,
        [](const std::pair<std::uint32_t, QString> &key, std::uint32_t number) { return key.first < number; });
    return found != m_keys.end() && found->first == rowNumber ? found->second : QString();
}

QString CacheListModel::entryKey(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return keyOf(m_order[static_cast<std::size_t>(row)]);
}

void CacheListModel::showRow(std::uint32_t rowNumber)
{
    if (m_appending)
        return;

    auto place = m_order.end();
    if (m_sorted) {
        const SortKey added { storedText(rowNumber, m_sortColumn), rowNumber };
        // The new row has the highest number so far, so among equal texts it lands behind those
        // already there, in either direction.
        place = std::upper_bound(m_order.begin(), m_order.end(), added, [this](const SortKey &a, std::uint32_t b) {
            return sortsBefore(a, { storedText(b, m_sortColumn), b });
        });
    }
    const int displayRow = static_cast<int>(place - m_order.begin());
    beginInsertRows({}, displayRow, displayRow);
    m_order.insert(place, rowNumber);
    endInsertRows();
}

void CacheListModel::beginAppend()
{
    // Batches do not nest: a second call is ignored, and the first endAppend() closes the batch.
    if (m_appending)
        return;
    m_appending = true;
    // From this number to the end of m_rows lie exactly the rows of the batch, which is what lets
    // endAppend() find them without a list.
    m_firstStaged = m_rows.size();
}

void CacheListModel::endAppend()
{
    if (!m_appending)
        return;
    m_appending = false;
    const std::size_t added = m_rows.size() - m_firstStaged;
    if (added == 0)
        return;

    const std::size_t shown = m_order.size();
    // Doubling, so that a search showing its rows in many steps copies them a few times only.
    if (m_order.capacity() < shown + added)
        m_order.reserve(std::max(shown + added, 2 * m_order.capacity()));
    // One insertion signal can announce only one unbroken range, so the new rows go to the end
    // first. With 1000 rows shown and 50 added, it names rows 1000 to 1049.
    beginInsertRows({}, static_cast<int>(shown), static_cast<int>(shown + added - 1));
    m_order.resize(shown + added);
    std::iota(
        m_order.begin() + static_cast<std::ptrdiff_t>(shown), m_order.end(), static_cast<std::uint32_t>(m_firstStaged));
    const auto firstNew = m_order.begin() + static_cast<std::ptrdiff_t>(shown);
    // Only the new part is sorted here. The merge below needs both parts in order, and the older
    // one already is, through sort() and the earlier insertions.
    if (m_sorted)
        sortRange(firstNew, m_order.end());
    endInsertRows();

    // The new rows were shown in order after the old ones; now they take their places among them.
    if (m_sorted && shown > 0) {
        // Existing rows change place here, so this step is announced as a layout change, which
        // carries selections and other persistent indexes along.
        changeLayout([this, shown] {
            const auto middle = m_order.begin() + static_cast<std::ptrdiff_t>(shown);
            std::inplace_merge(m_order.begin(), middle, m_order.end(), [this](std::uint32_t a, std::uint32_t b) {
                return sortsBefore({ storedText(a, m_sortColumn), a }, { storedText(b, m_sortColumn), b });
            });
        });
    }
}

bool CacheListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    // Qt expects the last row inclusive: removing 3 rows from row 4 names 4 to 6. Only the display
    // order shrinks; records, texts and keys stay until clear(), so the remaining row numbers keep
    // their meaning.
    beginRemoveRows({}, row, row + count - 1);
    const auto first = m_order.begin() + row;
    m_order.erase(first, first + count);
    endRemoveRows();
    return true;
}

void CacheListModel::clear()
{
    beginResetModel();
    m_order = {};
    m_rows.clear();
    m_narrow.clear();
    m_wide.clear();
    m_folders = {};
    m_folderIndex = {};
    m_keys = {};
    // These are indexes into m_folders, so they must go with it; otherwise folderIndex() would
    // look up entries that no longer exist.
    m_recentFolders.fill(kNoFolder);
    // A batch that is open stays open, and the rows added from now on are counted from 0.
    m_firstStaged = 0;
    endResetModel();
}

// For folders and keys this counts the vector slots, not the characters of their strings; the
// folder hash is left out as well.
std::size_t CacheListModel::bytesReserved() const
{
    return m_narrow.bytesReserved() + m_wide.bytesReserved() + m_rows.bytesReserved()
        + m_order.capacity() * sizeof(std::uint32_t) + m_folders.capacity() * sizeof(QString)
        + m_keys.capacity() * sizeof(m_keys[0]);
}

} // namespace quillet::viewer
