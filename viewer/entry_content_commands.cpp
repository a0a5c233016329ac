/*
 * Offers commands on the selected cache rows, in the list's context menu and in a window menu
 * filled by addTo: copying, opening the folder, properties and saving stored content. Commands
 * read the selection afresh through selectedRows, and updateEnabled derives from the same rows
 * which actions can be used. The save commands open entries as host::StoredEntry and hand the
 * write a callback into SaveProgress, whose false answer carries the user's Cancel to it.
 */
#include "entry_content_commands.h"

#include "cache_list_model.h"
#include "folder_opener.h"
#include "frmProperties.h"
#include "progress_window.h"
#include "simple_status_bar.h"

#include <quillet/host/listed_entry.h>
#include <rows/cache_row.h>

#include "report_list_view.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>
#include <memory>
#include <optional>

namespace quillet::viewer {

namespace {

// The progress window with Cancel of a save, counted in entries (the part of
// the entry being written counts too). It is there before anything of the
// save is looked at when the save is of many entries; otherwise it comes up
// once the bytes stored in the entries begun pass the threshold, or when an
// entry begins after the save has run for a while.
class SaveProgress {
public:
    // The count is raised to at least 1 because show() and keepGoing() divide by it.
    SaveProgress(QWidget *parent, std::size_t entries)
        : m_parent(parent)
        , m_entries(std::max<std::size_t>(entries, 1))
    {
        m_clock.start();
        if (entries > EntryContentCommands::kProgressEntries)
            show();
    }
    // Before an entry of `stored` bytes is written.
    void entryBegins(std::uint64_t stored)
    {
        m_stored = stored;
        m_storedBegun += stored;
        // The sum already includes the entry about to start, so a single large entry brings the
        // window up before any of it is written.
        if (!m_dialog
            && (m_storedBegun > EntryContentCommands::kProgressThreshold || m_clock.elapsed() >= kShowAfterMs))
            show();
        // The answer can be dropped: a Cancel seen here stays set in the dialog, and the next
        // keepGoing() or cancelled() tells it.
        keepGoing(0);
    }
    // Moves the bar and tells whether the save may go on. Without a window there is nothing to
    // cancel, so the answer is true.
    bool keepGoing(std::uint64_t writtenInThisEntry)
    {
        if (!m_dialog)
            return true;
        // Thousandths of the current entry. An entry with no stored bytes stays at 0 instead of
        // dividing by zero, and the cap keeps a written count above the stored size out of the
        // next entry's share.
        const std::uint64_t inEntry
            = m_stored == 0 ? 0 : std::min<std::uint64_t>(writtenInThisEntry, m_stored) * 1000 / m_stored;
        // With 1 of 4 entries done and 500 of 2000 bytes written, inEntry is 250 and the bar
        // stands at (1000 + 250) / 4 = 312. The cap at 999 stays below the maximum, where a
        // QProgressDialog by default resets itself.
        m_dialog->setValue(static_cast<int>(std::min<std::uint64_t>((m_done * 1000 + inEntry) / m_entries, 999)));
        // Lets a click on Cancel arrive, since the save runs on the window's own thread.
        QApplication::processEvents();
        return !m_dialog->wasCanceled();
    }
    void entryDone() { ++m_done; }
    bool cancelled() const { return m_dialog && m_dialog->wasCanceled(); }

private:
    // A save that has run this long shows where it is at its next entry.
    static constexpr qint64 kShowAfterMs = 400;

    void show()
    {
        // The bar runs to 1000, the scale of keepGoing(), and starts at the entries already done:
        // a window that comes up after 3 of 4 entries begins at 750.
        m_dialog = showProgressWindow(m_parent, QStringLiteral("dlgSaveProgress"),
            QStringLiteral("Saving cached content…"), 1000, static_cast<int>(m_done * 1000 / m_entries));
        // Drawn before the next entry is looked at.
        QApplication::processEvents();
    }

    QWidget *m_parent;
    // Null until the save proves long enough; the other methods take that as not cancelled.
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
    std::uint64_t m_entries;
    std::uint64_t m_done = 0;
    std::uint64_t m_stored = 1; // of the entry being written
    std::uint64_t m_storedBegun = 0;
};

} // namespace

EntryContentCommands::EntryContentCommands(QWidget *window, ReportList *list, CacheListModel *model)
    : QObject(window)
    , m_window(window)
    , m_list(list)
    , m_model(model)
    , m_contextMenu(new QMenu(list))
{
    m_contextMenu->setObjectName(QStringLiteral("mnuEntryContext"));
    m_copyAddress
        = addAction("mnuEditCopyAddress", QStringLiteral("Copy &Address"), &EntryContentCommands::copyAddress);
    m_openFolder = addAction(
        "mnuEditOpenFolder", QStringLiteral("Open &Containing Folder"), &EntryContentCommands::openContainingFolder);
    m_properties = addAction("mnuEditProperties", QStringLiteral("P&roperties…"), &EntryContentCommands::properties);
    m_saveAs
        = addAction("mnuEditSaveContentAs", QStringLiteral("Sa&ve Cached Content As…"), &EntryContentCommands::saveAs);
    m_saveToFolder = addAction("mnuEditSaveContentToFolder", QStringLiteral("Save Cached Content To F&older…"),
        &EntryContentCommands::saveToFolder);

    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are brought up to date just before the menu shows. The position comes in
    // viewport coordinates, as scroll areas send it, hence the mapping through viewport().
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        updateEnabled();
        m_contextMenu->popup(m_list->viewport()->mapToGlobal(at));
    });
    // This ties the commands to the selection model the list has now, so the list must have its
    // model before this object is made: a later setModel() would give it another selection model.
    if (QItemSelectionModel *selection = m_list->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &EntryContentCommands::updateEnabled);
    // A model reset clears the selection without a selectionChanged signal, so the actions are
    // refreshed from the model's signals as well.
    connect(m_model, &QAbstractItemModel::modelReset, this, &EntryContentCommands::updateEnabled);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &EntryContentCommands::updateEnabled);
    updateEnabled();
}

// The window owns the action. The order of the calls is the order of the entries in the context
// menu and, through m_actions, in the menu given to addTo.
QAction *EntryContentCommands::addAction(
    const char *name, const QString &caption, void (EntryContentCommands::*command)())
{
    auto *action = new QAction(caption, m_window);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, command);
    m_contextMenu->addAction(action);
    m_actions.push_back(action);
    return action;
}

void EntryContentCommands::addTo(QMenu *menu) const
{
    menu->addSeparator();
    // The same QAction objects serve both menus, so updateEnabled() reaches both at once.
    for (QAction *action : m_actions)
        menu->addAction(action);
}

// Both insertions go before the former first action, which leaves the command on top and the
// separator below it. In an empty menu value(0) is null, and Qt then appends instead. m_actions
// stays as it is, so addTo does not include this command.
void EntryContentCommands::putDeleteInContextMenu(QAction *deleteCommand) const
{
    QAction *first = m_contextMenu->actions().value(0);
    m_contextMenu->insertAction(first, deleteCommand);
    m_contextMenu->insertSeparator(first);
}

// Gives the commands copies of the texts rather than model indexes, so a change of the model while
// a dialog runs its event loop does not disturb them.
std::vector<EntryContentCommands::Row> EntryContentCommands::selectedRows() const
{
    std::vector<Row> rows;
    const QItemSelectionModel *selection = m_list->selectionModel();
    if (selection == nullptr)
        return rows;
    QModelIndexList indexes = selection->selectedRows();
    // The selection model lists rows by its selection ranges, not by position; sorted, copied
    // addresses and saved entries follow the list from top to bottom.
    std::sort(
        indexes.begin(), indexes.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &index : indexes) {
        Row row;
        row.address = m_model->text(index.row(), rows::InternetAddress);
        row.localPath = m_model->localPath(index.row());
        // Judged from the address and path alone, so opening the entry may still fail; the
        // commands therefore check isOpen() as well.
        row.hasContent = host::mayKeepContent(row.address, row.localPath);
        rows.push_back(std::move(row));
    }
    return rows;
}

// With three rows selected of which one has content, only copying addresses and saving to a folder
// are enabled; the other commands need exactly one row.
void EntryContentCommands::updateEnabled()
{
    const std::vector<Row> rows = selectedRows();
    const auto withContent = std::count_if(rows.begin(), rows.end(), [](const Row &row) { return row.hasContent; });
    m_copyAddress->setEnabled(!rows.empty());
    m_openFolder->setEnabled(rows.size() == 1 && !rows.front().localPath.isEmpty());
    m_properties->setEnabled(rows.size() == 1 && withContent == 1);
    m_saveAs->setEnabled(rows.size() == 1 && withContent == 1);
    m_saveToFolder->setEnabled(withContent > 0);
}

void EntryContentCommands::copyAddress()
{
    QStringList addresses;
    for (const Row &row : selectedRows())
        addresses << row.address;
    QApplication::clipboard()->setText(addresses.join(u'\n'));
}

void EntryContentCommands::openContainingFolder()
{
    const std::vector<Row> rows = selectedRows();
    if (rows.size() != 1 || rows.front().localPath.isEmpty())
        return;
    // Only a program set up for folders opens it: what else it would go to
    // may be a web browser, on the very profile whose cache is listed here.
    const QString folder = QFileInfo(rows.front().localPath).absolutePath();
    const QString problem = openFolder(folder);
    // An empty text means the folder was opened. Otherwise the reason goes to the status bar, or
    // to a message box in a window that has none.
    if (problem.isEmpty())
        return;
    if (auto *status = m_window->findChild<SimpleStatusBar *>(QStringLiteral("StatusBar")))
        status->setSimpleText(problem);
    else
        QMessageBox::warning(m_window, QStringLiteral("Open Containing Folder"), problem);
}

void EntryContentCommands::properties()
{
    const std::vector<Row> rows = selectedRows();
    if (rows.size() != 1 || !rows.front().hasContent)
        return;
    // Declared before the dialog, so it outlives the dialog that is given it.
    const host::StoredEntry entry = host::StoredEntry::open(rows.front().address, rows.front().localPath);
    if (!entry.isOpen()) {
        QMessageBox::warning(m_window, QStringLiteral("Properties"), entry.problem());
        return;
    }
    frmProperties dialog(rows.front().address, rows.front().localPath, entry, m_window);
    dialog.exec();
}

void EntryContentCommands::saveAs()
{
    const std::vector<Row> rows = selectedRows();
    if (rows.size() != 1 || !rows.front().hasContent)
        return;
    const Row &row = rows.front();
    // Opened before the file dialog, so that an entry that cannot be read is told before the user
    // picks a name.
    const host::StoredEntry entry = host::StoredEntry::open(row.address, row.localPath);
    if (!entry.isOpen()) {
        QMessageBox::warning(m_window, QStringLiteral("Save Cached Content As"), entry.problem());
        return;
    }
    QFileDialog dialog(m_window, QStringLiteral("Save Cached Content As"));
    dialog.setObjectName(QStringLiteral("dlgSaveContentAs"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(host::contentFileName(row.address));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    SaveProgress progress(m_window, 1);
    // The only entry begins right after the clock starts, so in practice its stored size decides
    // whether the window comes up.
    progress.entryBegins(entry.storedSize());
    const host::SaveResult result
        = entry.saveAs(path, [&](std::uint64_t written) { return progress.keepGoing(written); });
    const QString fileName = QFileInfo(path).fileName();
    switch (result.outcome) {
    case host::SaveResult::Outcome::Complete:
    // The user's own Cancel needs no message, just as a complete save needs none.
    case host::SaveResult::Outcome::Cancelled:
        break;
    case host::SaveResult::Outcome::CannotWrite:
        QMessageBox::warning(m_window, QStringLiteral("Save Cached Content As"),
            result.text.isEmpty() ? QStringLiteral("%1 cannot be written.").arg(path)
                                  : QStringLiteral("%1 cannot be written: %2.").arg(path, result.text));
        break;
    case host::SaveResult::Outcome::Incomplete:
        // Incomplete content may still have been kept as a file; `kept` chooses between the two
        // wordings, and the reason follows in either case.
        QMessageBox::information(m_window, QStringLiteral("Save Cached Content As"),
            (result.kept ? QStringLiteral("%1 was saved, %2.") : QStringLiteral("%1 was not saved: %2."))
                .arg(fileName, result.text));
        break;
    }
}

void EntryContentCommands::saveToFolder()
{
    std::vector<Row> rows = selectedRows();
    // Rows without content are dropped first, so the total in the summary counts only rows that
    // could be saved.
    std::erase_if(rows, [](const Row &row) { return !row.hasContent; });
    if (rows.empty())
        return;
    QFileDialog dialog(m_window, QStringLiteral("Save Cached Content To Folder"));
    dialog.setObjectName(QStringLiteral("dlgSaveContentToFolder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString folderPath = dialog.selectedFiles().constFirst();
    QString folderProblem;
    const std::optional<host::SaveFolder> folder = host::SaveFolder::open(folderPath, &folderProblem);
    if (!folder) {
        QMessageBox::warning(m_window, QStringLiteral("Save Cached Content To Folder"),
            QStringLiteral("%1 cannot be made or opened: %2.").arg(folderPath, folderProblem));
        return;
    }
    // Each entry is opened only when its turn comes: nothing is looked at
    // before the progress window of a long save is up.
    SaveProgress progress(m_window, rows.size());
    int saved = 0;
    QStringList notes;
    for (const Row &row : rows) {
        // Catches a Cancel given during the entry before, so no further entry is opened.
        if (progress.cancelled())
            break;
        const host::StoredEntry entry = host::StoredEntry::open(row.address, row.localPath);
        if (!entry.isOpen()) {
            notes << row.address + QStringLiteral(": ") + entry.problem();
            // An entry that cannot be opened still uses up its share of the bar.
            progress.entryDone();
            continue;
        }
        progress.entryBegins(entry.storedSize());
        const host::SaveResult result
            = entry.saveInto(*folder, row.address, [&](std::uint64_t written) { return progress.keepGoing(written); });
        progress.entryDone();
        // Counts what stayed in the folder, incomplete files included, so an entry can be counted
        // as saved and still have a note below.
        saved += result.kept ? 1 : 0;
        if (result.outcome != host::SaveResult::Outcome::Complete
            && result.outcome != host::SaveResult::Outcome::Cancelled)
            notes << row.address + QStringLiteral(": ") + result.text;
    }
    // A save without notes or Cancel ends silently. Cancelling after 2 of 5 entries gives "2 of 5
    // entries saved to", the folder and "before Cancel."
    if (!notes.isEmpty() || progress.cancelled()) {
        // The folder and the ending go in with one arg() call, so a % sequence in the folder's
        // name is not taken for a place marker.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Save Cached Content To Folder"),
            QStringLiteral("%1 of %2 entries saved to %3%4.")
                .arg(saved)
                .arg(rows.size())
                .arg(folderPath, progress.cancelled() ? QStringLiteral(" before Cancel") : QString()),
            QMessageBox::Ok, m_window);
        box.setObjectName(QStringLiteral("msgSaveSummary"));
        box.setDetailedText(notes.join(u'\n'));
        box.exec();
    }
}

} // namespace quillet::viewer
