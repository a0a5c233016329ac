#include "frmFind.h"

#include "CCommonDialog.h"
#include "busy_pointer.h"
#include "cache_list_model.h"
#include "csv_export.h"
#include "deletion_notice.h"
#include "deletion_run.h"
#include "entry_content_commands.h"
#include "event_turns.h"
#include "image_list.h"
#include "layout_font.h"
#include "report_list_view.h"
#include "right_box_check_box.h"
#include "simple_status_bar.h"
#include "sort_arrow_header.h"
#include "twips.h"

#include <quillet/host/kept_entry.h>
#include <quillet/nimbrel.h>
#include <wildcard/find_pattern.h>
#include <wildcard/row_matcher.h>

#include "report_list_view.h"
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QUtf8StringView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quillet::viewer {

namespace {

// The layout's widths were made for a narrower typeface than this system's:
// a check box too narrow for its caption grows to fit it, staying inside its frame.
void widenToCaption(QWidget *box)
{
    const int wanted = box->sizeHint().width();
    if (wanted <= box->width())
        return;
    QRect place = box->geometry();
    place.setWidth(wanted);
    const int limit = box->parentWidget()->width() - 2;
    if (place.right() > limit)
        place.moveRight(limit);
    box->setGeometry(place);
}

// The inside of the window when it opens, and the places of its parts, in twips.
constexpr int kClientWidth = 5910;
constexpr int kClientHeight = 4395;
constexpr int kStatusBarHeight = 270;
constexpr int kListTop = 1080;
constexpr int kListHeightOffset = 2000;
constexpr int kListWidthOffset = 100;
constexpr int kColumnWidth = 1440;

// Copies the seven texts of a main-list row into one reused buffer and hands
// them on as views, so copying a found row costs no allocation per text.
class RowCopy {
public:
    CacheListModel::RowTexts read(const CacheListModel &list, int row)
    {
        m_buffer.clear();
        std::array<std::size_t, CacheListModel::kColumnCount + 1> bounds {};
        for (int column = 0; column < CacheListModel::kColumnCount; ++column) {
            bounds[static_cast<std::size_t>(column)] = m_buffer.size();
            list.textView(row, column).visit([this](auto view) { append(view); });
        }
        bounds.back() = m_buffer.size();
        CacheListModel::RowTexts texts;
        for (std::size_t column = 0; column < texts.size(); ++column)
            texts[column] = QStringView(
                m_buffer.data() + bounds[column], static_cast<qsizetype>(bounds[column + 1] - bounds[column]));
        return texts;
    }

private:
    template <typename View> void append(View view)
    {
        if constexpr (std::is_same_v<View, QStringView>) {
            m_buffer.append(view.utf16(), static_cast<std::size_t>(view.size()));
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            const std::size_t start = m_buffer.size();
            m_buffer.resize(start + static_cast<std::size_t>(view.size()));
            char16_t *out = m_buffer.data() + start;
            for (const char c : view)
                *out++ = static_cast<unsigned char>(c);
        } else {
            const QString wide = view.toString();
            const QStringView units(wide);
            m_buffer.append(units.utf16(), static_cast<std::size_t>(units.size()));
        }
    }

    std::u16string m_buffer;
};

} // namespace

frmFind::frmFind(com::IDispatch *Nimbrel1, QWidget *owner)
    : QDialog(owner)
    , m_Nimbrel1(Nimbrel1)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find files"));
    // A sizable dialog owned by the main window (so not in the task bar) with
    // a close box only. Not a Qt::Tool window: Qt keeps the owner's shortcuts
    // live while a tool window is active, so the main window's Del and Ctrl+A
    // would clash with this window's own and neither would work.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    useLayoutFont(*this);

    m_imlUpDown = new ImageList(QStringLiteral("imlUpDown"), QSize(16, 16), this);
    m_imlUpDown->add(QIcon(QStringLiteral(":/quillet/up.png")));
    m_imlUpDown->add(QIcon(QStringLiteral(":/quillet/down.png")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("frmFindMenuBar"));
    layout->setMenuBar(m_menuBar);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("frmFindClient"));
    layout->addWidget(m_client, 1);
    m_StatusBar = new SimpleStatusBar(this);
    m_StatusBar->setObjectName(QStringLiteral("StatusBar"));
    m_StatusBar->setFixedHeight(twipsToPixelsY(*this, kStatusBarHeight));
    layout->addWidget(m_StatusBar);

    createMenus();
    createControls();
    createList();
    auto *contentCommands = new EntryContentCommands(this, m_lvwResults, m_results);
    contentCommands->addTo(m_menuBar->findChild<QMenu *>(QStringLiteral("mnuDelete")));
    contentCommands->putDeleteInContextMenu(m_menuBar->findChild<QAction *>(QStringLiteral("mnuEditDelete")));

    setTabOrder(m_txtSearchString, m_chkMatchWholeString);
    setTabOrder(m_chkMatchWholeString, m_chkCaseSensitive);
    setTabOrder(m_chkCaseSensitive, m_cmdFind);
    setTabOrder(m_cmdFind, m_cmdStop);
    setTabOrder(m_cmdStop, m_lvwResults);
    m_txtSearchString->setFocus();

    resize(twipsToPixelsX(*this, kClientWidth), twipsToPixelsY(*this, kClientHeight) + m_menuBar->sizeHint().height());
}

frmFind::~frmFind() = default;

void frmFind::createMenus()
{
    const auto addEntry = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                              void (frmFind::*command)()) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QString::fromLatin1(name));
        entry->setShortcut(shortcut);
        connect(entry, &QAction::triggered, this, command);
    };

    QMenu *mnuOptions = m_menuBar->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    addEntry(mnuOptions, "mnuOptionsSaveAs", QStringLiteral("&Save Cache As..."), {}, &frmFind::mnuOptionsSaveAs_Click);
    mnuOptions->addSeparator()->setObjectName(QStringLiteral("mnuOptionsSep1"));
    addEntry(mnuOptions, "mnuOptionsClose", QStringLiteral("&Close"), {}, &frmFind::mnuOptionsClose_Click);

    QMenu *mnuDelete = m_menuBar->addMenu(QStringLiteral("&Edit"));
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    addEntry(mnuDelete, "mnuEditDelete", QStringLiteral("&Delete Selected Cache"), QKeySequence(Qt::Key_Delete),
        &frmFind::mnuEditDelete_Click);
    addEntry(mnuDelete, "mnuEditSelectAll", QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
        &frmFind::mnuEditSelectAll_Click);
}

void frmFind::createControls()
{
    m_Frame1 = new QGroupBox(m_client);
    m_Frame1->setObjectName(QStringLiteral("Frame1"));
    m_Frame1->setGeometry(twipsToPixels(*this, 20, 0, 4335, 975));

    m_Label1 = new QLabel(QStringLiteral("Find files &named:"), m_Frame1);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_Label1->setGeometry(twipsToPixels(*this, 120, 240, 1455, 255));

    m_txtSearchString = new QLineEdit(m_Frame1);
    m_txtSearchString->setObjectName(QStringLiteral("txtSearchString"));
    m_txtSearchString->setGeometry(twipsToPixels(*this, 1680, 240, 2415, 285));
    m_Label1->setBuddy(m_txtSearchString);

    m_chkMatchWholeString = new RightBoxCheckBox(QStringLiteral("&Match whole string:"), m_Frame1);
    m_chkMatchWholeString->setObjectName(QStringLiteral("chkMatchWholeString"));
    m_chkMatchWholeString->setGeometry(twipsToPixels(*this, 120, 600, 1750, 255));

    m_chkCaseSensitive = new RightBoxCheckBox(QStringLiteral("&Case sensitive:"), m_Frame1);
    m_chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    m_chkCaseSensitive->setGeometry(twipsToPixels(*this, 2700, 600, 1395, 255));
    widenToCaption(m_chkMatchWholeString);
    widenToCaption(m_chkCaseSensitive);

    m_cmdFind = new QPushButton(QStringLiteral("Find"), m_client);
    m_cmdFind->setObjectName(QStringLiteral("cmdFind"));
    m_cmdFind->setGeometry(twipsToPixels(*this, 4560, 120, 1200, 375));
    m_cmdFind->setDefault(true);
    connect(m_cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);

    m_cmdStop = new QPushButton(QStringLiteral("Stop"), m_client);
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
    m_cmdStop->setGeometry(twipsToPixels(*this, 4560, 600, 1200, 375));
    connect(m_cmdStop, &QPushButton::clicked, this, &frmFind::cmdStop_Click);
}

void frmFind::createList()
{
    m_results = new CacheListModel(this);
    m_lvwResults = createReportListView(m_client, QStringLiteral("lvwResults"), m_results, m_imlUpDown,
        twipsToPixelsX(*this, kColumnWidth), [this](int column) {
            lvwResults_ColumnClick(column);
        }).view;
    m_lvwResults->setGeometry(twipsToPixels(*this, 0, kListTop, kClientWidth, 3055));
}

void frmFind::setCacheLVW(ReportList *CacheLVW)
{
    m_CacheLVW = CacheLVW;
}

QString frmFind::BuildPattern(const QString &text, bool matchWholeString, bool caseSensitive)
{
    return plat::buildFindPattern(text, matchWholeString, caseSensitive);
}

QSize frmFind::lvwResultsExtent(int outerWidth, int outerHeight)
{
    return QSize(outerWidth >= kListWidthOffset ? outerWidth - kListWidthOffset : 0,
        outerHeight >= kListHeightOffset ? outerHeight - kListHeightOffset : 0);
}

void frmFind::cmdFind_Click()
{
    std::optional<BusyPointer> busy(std::in_place);
    m_StatusBar->setSimpleText(QString());
    m_results->clear();
    m_stopRequested = false;
    m_cmdFind->setEnabled(false);
    m_cmdStop->setEnabled(true);

    plat::RowMatcher matcher;
    const QString problem = matcher.compile(
        BuildPattern(m_txtSearchString->text(), m_chkMatchWholeString->isChecked(), m_chkCaseSensitive->isChecked()));
    // An invalid pattern ends the search before the first row; the status
    // bar says what is wrong with it.
    if (problem.isEmpty())
        searchRows(matcher);

    m_cmdFind->setEnabled(true);
    m_cmdStop->setEnabled(false);
    busy.reset();
    if (!problem.isEmpty()) {
        m_StatusBar->setSimpleText(problem);
        return;
    }
    const int n = m_results->rowCount();
    m_StatusBar->setSimpleText(
        n == 1 ? QStringLiteral("1 item found") : QString::number(n) + QStringLiteral(" items found"));
}

void frmFind::searchRows(plat::RowMatcher &matcher)
{
    const QPointer<CacheListModel> list = m_CacheLVW ? qobject_cast<CacheListModel *>(m_CacheLVW->model()) : nullptr;
    if (!list)
        return;
    m_results->setKeptSites(list->keptSites());

    m_searching = true;
    EventTurns turns;
    RowCopy copy;
    // Found rows are collected and shown in steps, after some of the event
    // turns. Showing rows makes the list lay out all of its rows again, and
    // no input is handled meanwhile, so the steps are spaced to keep that a
    // small part of the search (at least kShowGap apart, and ten times as
    // long apart as the last step took), and end once the list holds
    // kMostRowsShownWhileSearching: a step over more rows could keep Stop
    // waiting longer than a user accepts. Rows found after that are shown
    // when the search ends.
    constexpr qint64 kShowGap = 100'000'000; // ns
    constexpr qint64 kMostRowsShownWhileSearching = 100'000;
    QElapsedTimer sinceShown;
    sinceShown.start();
    qint64 showGap = kShowGap;
    qint64 found = 0;
    qint64 shown = 0;
    m_results->beginAppend();
    for (int row = 0; !m_stopRequested; ++row) {
        if (!list || row >= list->rowCount())
            break;
        if (!list->textView(row, CacheListModel::Name).isEmpty() && turns.offer()) {
            // The turn came first: a Stop given meanwhile is seen before any step.
            if (!m_stopRequested && found > shown && found <= kMostRowsShownWhileSearching
                && sinceShown.nsecsElapsed() >= showGap) {
                QElapsedTimer step;
                step.start();
                m_results->endAppend();
                QCoreApplication::processEvents(); // the list lays out its rows
                shown = found;
                showGap = std::max(kShowGap, 10 * step.nsecsElapsed());
                sinceShown.restart();
                m_results->beginAppend();
                // Input that came in while the list laid itself out is
                // handled at the next row, not one interval later.
                turns.giveNextOfferAtOnce();
            }
            if (!list || row >= list->rowCount())
                break;
        }
        // Read after the turn: ticking the box during a search changes how
        // the rows after it are compared.
        const bool upperCase = !m_chkCaseSensitive->isChecked();
        if (matcher.matches(list->textView(row, CacheListModel::InternetAddress), upperCase)
            || matcher.matches(list->textView(row, CacheListModel::Name), upperCase)) {
            m_results->appendRow(copy.read(*list, row), *list, row);
            ++found;
        }
    }
    m_results->endAppend();
    m_searching = false;
}

void frmFind::showFoundRows()
{
    // During a search, found rows wait to be shown; a command given in one
    // of its event turns acts on all rows found so far.
    if (m_results->isAppending()) {
        m_results->endAppend();
        m_results->beginAppend();
    }
}

void frmFind::cmdStop_Click()
{
    m_stopRequested = true;
}

DeletionTally frmFind::deletionTally() const
{
    DeletionTally tally;
    for (const auto &[row, answer] : m_lastAnswers)
        tally.add(answer);
    return tally;
}

void frmFind::mnuEditDelete_Click()
{
    showFoundRows();
    QItemSelectionModel *selection = m_lvwResults->selectionModel();
    if (!selection->hasSelection())
        return;
    // Read before anything is deleted: without it nothing may be.
    const std::optional<KeptSitesForDelete> keptSites = readKeptSitesForDelete(this);
    if (!keptSites)
        return;

    // Which rows are selected, from the selection's ranges, so the walk below
    // costs one look-up per row however the selection is made up.
    const int n = m_results->rowCount();
    std::vector<bool> selected(static_cast<std::size_t>(n), false);
    for (const QItemSelectionRange &range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom() && row < n; ++row)
            selected[static_cast<std::size_t>(row)] = true;
    }
    // A selected row of a kept site stays, no longer selected, so a second
    // delete command does not count it again. The others are deleted together,
    // in display order.
    std::vector<int> asked;
    std::vector<ListedRow> rows;
    QItemSelection keptRows;
    for (int row = 0; row < n; ++row) {
        if (!selected[static_cast<std::size_t>(row)])
            continue;
        if (host::keepsListedEntry(keptSites->sites, m_results->textView(row, CacheListModel::InternetAddress),
                m_results->localPath(row), m_results->entryKey(row))) {
            const QModelIndex last = m_results->index(row, m_results->columnCount() - 1);
            if (!keptRows.isEmpty() && keptRows.constLast().bottom() == row - 1)
                keptRows.last() = QItemSelectionRange(keptRows.constLast().topLeft(), last);
            else
                keptRows.select(m_results->index(row, 0), last);
            continue;
        }
        asked.push_back(row);
        // The row's own entry only: its address and key in the store of its local file.
        rows.push_back({ m_results->text(row, CacheListModel::InternetAddress), m_results->localPath(row),
            m_results->entryKey(row) });
    }
    int keptNow = 0;
    for (const QItemSelectionRange &range : keptRows)
        keptNow += range.height();
    if (!keptRows.isEmpty())
        selection->select(keptRows, QItemSelectionModel::Deselect);

    DeletionTally tally;
    if (!rows.empty()) {
        m_Dirty = true;
        // Off this thread, all rows as one action; returns once it has ended.
        // No command of this window can change the rows meanwhile, so `asked`
        // still names them afterwards.
        const std::vector<std::int32_t> answers = m_Nimbrel1 != nullptr
            ? runDeletion(*m_Nimbrel1, m_deletionProgress, rows, this)
            : std::vector<std::int32_t>(rows.size(), nimbrel::DeleteFailed);
        const auto gone
            = [&](std::size_t i) { return answers[i] == nimbrel::DeleteDone || answers[i] == nimbrel::DeleteNotFound; };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            tally.add(answers[i]);
            m_lastAnswers[{ rows[i].address, rows[i].localPath, rows[i].key }] = answers[i];
        }
        // The rows whose entries are gone leave the list, a run of adjacent
        // ones in one step, from the bottom up so the rows above keep their
        // places. The others stay, still selected, for another try.
        for (std::size_t end = asked.size(); end > 0;) {
            if (!gone(end - 1)) {
                --end;
                continue;
            }
            std::size_t begin = end - 1;
            while (begin > 0 && gone(begin - 1) && asked[begin - 1] == asked[begin] - 1)
                --begin;
            m_results->removeRows(asked[begin], static_cast<int>(end - begin));
            end = begin;
        }
    }
    m_keptCount += keptNow;
    m_keptSitesNotice = listProblemsNotice(keptSites->problems);
    QStringList notices = deletionNotices(tally);
    notices << keptNotice(keptNow) << m_keptSitesNotice;
    const QString text = withNotices(QString(), notices);
    if (!text.isEmpty())
        m_StatusBar->setSimpleText(text);
}

void frmFind::mnuEditSelectAll_Click()
{
    showFoundRows();
    m_allSelected = !m_allSelected;
    m_lvwResults->setFocus();
    const int n = m_results->rowCount();
    if (n == 0)
        return;
    // One selection change over every row; only the selected state changes.
    const QItemSelection everyRow(m_results->index(0, 0), m_results->index(n - 1, m_results->columnCount() - 1));
    m_lvwResults->selectionModel()->select(
        everyRow, m_allSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void frmFind::lvwResults_ColumnClick(int ColumnHeader)
{
    showFoundRows();
    ColumnClick(m_lvwResults, m_sort, ColumnHeader);
}

void frmFind::mnuOptionsClose_Click()
{
    hide();
}

void frmFind::mnuOptionsSaveAs_Click()
{
    showFoundRows();
    CCommonDialog cdlSave;
    cdlSave.setFilter(
        CCommonDialog::AddFilterItem(cdlSave.Filter(), QStringLiteral("CSV File (*.csv)"), QStringLiteral("*.csv")));
    cdlSave.setFilter(
        CCommonDialog::AddFilterItem(cdlSave.Filter(), QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")));
    cdlSave.setFilterIndex(1);
    cdlSave.setDialogTitle(QStringLiteral("Save As"));
    cdlSave.setDefaultExt(QStringLiteral("csv"));
    cdlSave.setInitDir(QCoreApplication::applicationDirPath());
    cdlSave.setParentWnd(this);
    cdlSave.CommonFileSave();
    if (!cdlSave.filename().isEmpty())
        SaveCache(cdlSave.filename());
}

void frmFind::SaveCache(const QString &path)
{
    const QString reason = writeCacheCsv(path, *m_results);
    if (reason.isEmpty())
        return;
    // The file at the path, if any, is as it was: the new content replaces
    // it only once completely written.
    QMessageBox::warning(this, QStringLiteral("Save Cache As"),
        QStringLiteral("The results could not be saved to \"%1\".\n\n%2").arg(QDir::toNativeSeparators(path), reason));
}

void frmFind::Form_Resize()
{
    const QSize outer = frameGeometry().size();
    const QSize extent = lvwResultsExtent(pixelsToTwipsX(*this, outer.width()), pixelsToTwipsY(*this, outer.height()));
    m_lvwResults->setGeometry(twipsToPixels(*this, 0, kListTop, extent.width(), extent.height()));
}

void frmFind::keyPressEvent(QKeyEvent *event)
{
    // Esc is Stop's key while Stop is enabled; it never closes the window.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        if (m_cmdStop->isEnabled())
            m_cmdStop->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmFind::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmFind::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (const QWidget *owner = parentWidget()) {
            const QRect frame = frameGeometry();
            move(owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
        }
    }
    Form_Resize();
}

void frmFind::hideEvent(QHideEvent *event)
{
    // A search still running when the window closes has no one to show its
    // results to: it ends at the next row, so FindFiles goes on at once.
    m_stopRequested = true;
    QDialog::hideEvent(event);
}

} // namespace quillet::viewer
