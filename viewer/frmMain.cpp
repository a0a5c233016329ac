/*
 * Connects a list view to a control that is driven through Invoke and answers with events.
 * GetCache empties the model and invokes the listing; during that call the event sink passes each
 * found entry to Nimbrel1_ItemFound, which appends a row. DeleteCache goes the other way: it
 * collects address, local path and key of the selected rows, leaves out those of kept sites, hands
 * the rest to runDeletion and reloads through GetCache. The list and toolbar have no layout;
 * Form_Resize places them from measures in twips. m_Nimbrel1 may be null, and the listing and
 * deleting code checks for that.
 */
#include "frmMain.h"

#include "busy_pointer.h"
#include "cache_list_model.h"
#include "deletion_notice.h"
#include "deletion_run.h"
#include "entry_content_commands.h"
#include "frmAbout.h"
#include "frmCacheTypes.h"
#include "frmKeptSites.h"
#include "image_list.h"
#include "report_list_view.h"
#include "simple_status_bar.h"
#include "sort_arrow_header.h"
#include "system_info_defaults.h"
#include "twips.h"

#include <keptsites/kept_sites_file.h>
#include <quillet/com/event_sink.h>
#include <quillet/com/memory_property_bag.h>
#include <quillet/host/kept_entry.h>
#include <quillet/nimbrel.h>
#include <registry/registry.h>
#include <rows/cache_row.h>

#include "report_list_view.h"
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace quillet::viewer {

namespace {

// Nimbrel1's properties as stored with this window's design: all seven entry types.
constexpr std::string_view kNimbrel1Design = "editedentry = True\n"
                                             "offlineentry = True\n"
                                             "onlineentry = True\n"
                                             "stickyentry = True\n"
                                             "sparseentry = True\n"
                                             "cookies = True\n"
                                             "visitedhistory = True\n";

// Outer size when first shown, list placement and toolbar height, in twips.
constexpr int kOuterWidth = 7440;
constexpr int kOuterHeight = 5745;
constexpr int kListLeft = 20;
constexpr int kListTop = 400;
// Subtracted from the window's outer size: the designed 7440 by 5745 twips leave a list of 7340 by
// 4295.
constexpr int kListHeightOffset = 1450;
constexpr int kListWidthOffset = 100;
constexpr int kToolbarHeight = 360;
constexpr int kStatusBarHeight = 255;
constexpr int kColumnWidth = 1440;

// Toolbar buttons at 96 dots per inch, in pixels.
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;

// At 120 dots per inch a button 23 wide becomes 28.75, rounded to 29; at 96 it stays 23. Heights
// are scaled by the horizontal resolution as well, which keeps the proportions.
int scaledPixels(const QPaintDevice &device, int pixelsAt96)
{
    return qRound(pixelsAt96 * device.logicalDpiX() / 96.0);
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_registryFolder(plat::Registry::userFolder())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillet"));
    setWindowIcon(QIcon(QStringLiteral(":/quillet/quillet.png")));

    // Both image lists are filled before createToolBar, which looks its images up by the keys
    // given here, and before createList, which takes m_imgUpDown.
    m_imlIcons = new ImageList(QStringLiteral("imlIcons"), QSize(16, 16), this);
    m_imlIcons->add(QIcon(QStringLiteral(":/quillet/find.png")), QStringLiteral("find"));
    m_imlIcons->add(QIcon(QStringLiteral(":/quillet/delete.png")), QStringLiteral("delete"));
    m_imlIcons->add(QIcon(QStringLiteral(":/quillet/get.png")), QStringLiteral("get"));
    m_imlIcons->add(QIcon(QStringLiteral(":/quillet/save.png")), QStringLiteral("save"));
    m_imgUpDown = new ImageList(QStringLiteral("imgUpDown"), QSize(16, 16), this);
    m_imgUpDown->add(QIcon(QStringLiteral(":/quillet/up.png")));
    m_imgUpDown->add(QIcon(QStringLiteral(":/quillet/down.png")));

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("frmMainClient"));
    setCentralWidget(m_client);

    createMenus();
    createToolBar();
    createList();
    // Needs the menus and the list to exist already. The Edit menu and the delete action are found
    // by object name, so a name changed in createMenus has to change here too.
    auto *contentCommands = new EntryContentCommands(this, m_lvwCache, m_list);
    contentCommands->addTo(menuBar()->findChild<QMenu *>(QStringLiteral("mnuEdit")));
    contentCommands->putDeleteInContextMenu(menuBar()->findChild<QAction *>(QStringLiteral("mnuFileDeleteCache")));

    m_StatusBar = new SimpleStatusBar(this);
    m_StatusBar->setObjectName(QStringLiteral("StatusBar"));
    m_StatusBar->setFixedHeight(twipsToPixelsY(*this, kStatusBarHeight));
    setStatusBar(m_StatusBar);

    createNimbrel1();

    // First shown at its designed outer size, centred on the screen; the
    // frame is added once the window system tells its size (showEvent).
    resize(twipsToPixelsX(*this, kOuterWidth), twipsToPixelsY(*this, kOuterHeight));
    if (const QScreen *where = screen()) {
        const QRect available = where->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }

    // Draws the sort arrow on the list, so createList must have run. The constructor does not call
    // GetCache; listing the cache is a separate step.
    Form_Load();
}

frmMain::~frmMain()
{
    // The sink's lambda holds this window's address. If something else still holds the control, an
    // event after this point would reach a destroyed window.
    if (m_Nimbrel1Site)
        m_Nimbrel1Site->SetEventSink(nullptr);
}

// The object name is what findChild looks for later, so it is more than a label. An empty shortcut
// leaves the entry without a key.
QAction *frmMain::addMenuEntry(
    QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut, void (frmMain::*command)())
{
    QAction *entry = menu->addAction(caption);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setShortcut(shortcut);
    connect(entry, &QAction::triggered, this, command);
    return entry;
}

void frmMain::createMenus()
{
    QMenu *mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    addMenuEntry(mnuFile, "mnuFileGetCache", QStringLiteral("&Get Cache"), {}, &frmMain::GetCache);
    addMenuEntry(mnuFile, "mnuFileDeleteCache", QStringLiteral("&Delete Cache"), QKeySequence(Qt::Key_Delete),
        &frmMain::DeleteCache);
    mnuFile->addSeparator()->setObjectName(QStringLiteral("mnuFileSep1"));
    addMenuEntry(mnuFile, "mnuFileClose", QStringLiteral("&Close"), {}, &frmMain::mnuFileClose_Click);

    QMenu *mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    addMenuEntry(mnuEdit, "mnuEditFindFiles", QStringLiteral("&Find Files..."), QKeySequence(Qt::CTRL | Qt::Key_F),
        &frmMain::FindFiles);
    addMenuEntry(mnuEdit, "mnuEditSelectAll", QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
        &frmMain::mnuEditSelectAll_Click);

    QMenu *mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    addMenuEntry(mnuOptions, "mnuOptionsSet", QStringLiteral("&Set Retrieve/Delete Cache Types..."),
        QKeySequence(Qt::CTRL | Qt::Key_T), &frmMain::mnuOptionsSet_Click);
    addMenuEntry(
        mnuOptions, "mnuOptionsKeptSites", QStringLiteral("&Kept Sites..."), {}, &frmMain::mnuOptionsKeptSites_Click);

    QMenu *mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    addMenuEntry(mnuHelp, "mnuHelpAbout", QStringLiteral("&About Quillet..."), {}, &frmMain::mnuHelpAbout_Click);
}

void frmMain::createToolBar()
{
    m_tlbMain = new QToolBar(m_client);
    m_tlbMain->setObjectName(QStringLiteral("tlbMain"));
    m_tlbMain->setMovable(false);
    m_tlbMain->setFloatable(false);
    m_tlbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_tlbMain->setIconSize(m_imlIcons->imageSize());

    // Buttons in display order; an entry with a null key stands for a separator.
    const struct {
        const char *key;
        const char *toolTip;
    } buttons[] = { { "get", "Get Cache" }, { "delete", "Delete Cache" }, { nullptr, nullptr }, { "find", "Find" } };
    for (const auto &button : buttons) {
        if (button.key == nullptr) {
            m_tlbMain->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(button.key);
        QAction *action = m_tlbMain->addAction(m_imlIcons->image(key), QString());
        action->setObjectName(key);
        // tlbMain_ButtonClick picks its command by this property, so a new button needs a key here
        // and a branch there.
        action->setProperty("key", key);
        action->setToolTip(QString::fromLatin1(button.toolTip));
        if (QWidget *face = m_tlbMain->widgetForAction(action))
            face->setFixedSize(scaledPixels(*this, kButtonWidth), scaledPixels(*this, kButtonHeight));
    }
    connect(m_tlbMain, &QToolBar::actionTriggered, this, &frmMain::tlbMain_ButtonClick);
}

void frmMain::createList()
{
    m_list = new CacheListModel(this);
    m_lvwCache = createReportListView(m_client, QStringLiteral("lvwCache"), m_list, m_imgUpDown,
        twipsToPixelsX(*this, kColumnWidth), [this](int column) {
            lvwCache_ColumnClick(column);
        }).view;
}

void frmMain::createNimbrel1()
{
    // Each early return leaves the window usable with less: without the object GetCache reports 0
    // items, and without IControl neither the design properties nor the event sink is set.
    m_Nimbrel1 = com::createObject<com::IDispatch>(nimbrel::kProgId);
    if (!m_Nimbrel1)
        return;
    m_Nimbrel1Site = m_Nimbrel1.as<com::IControl>();
    if (!m_Nimbrel1Site)
        return;
    com::MemoryPropertyBag design = com::MemoryPropertyBag::fromText(kNimbrel1Design);
    // The entry types are set before the sink is attached and before any listing can be invoked,
    // so the first GetCache already works with them.
    m_Nimbrel1Site->ReadProperties(&design);
    const com::ComPtr<com::IDispatch> sink = com::makeEventSink([this](com::DispId id, std::span<com::Variant> args) {
        // ItemFound changes a model shown by a view, so it has to arrive on the window's own
        // thread; GetCache invokes the listing from there.
        if (id == nimbrel::DISPID_ItemFound)
            Nimbrel1_ItemFound(args);
        else if (id == nimbrel::DISPID_DeletionProgress)
            m_deletionProgress.take(args); // on the thread that deletes: only an atomic is written
    });
    m_Nimbrel1Site->SetEventSink(sink.get());
}

void frmMain::Form_Load()
{
    ShowSortArrow(m_lvwCache, 0, kArrowUp, true);
}

// Each side is compared before subtracting, so a window 1000 twips high gives a list height of 0
// instead of -450.
QSize frmMain::lvwCacheExtent(int outerWidth, int outerHeight)
{
    return QSize(outerWidth >= kListWidthOffset ? outerWidth - kListWidthOffset : 0,
        outerHeight >= kListHeightOffset ? outerHeight - kListHeightOffset : 0);
}

void frmMain::Form_Resize()
{
    // The list is measured from the outer size, frame included, while its position and the
    // toolbar's width count inside the window. Pixels are turned into twips for the offsets and
    // back into pixels for setGeometry.
    const QSize outer = frameGeometry().size();
    const QSize extent = lvwCacheExtent(pixelsToTwipsX(*this, outer.width()), pixelsToTwipsY(*this, outer.height()));
    m_lvwCache->setGeometry(twipsToPixels(*this, kListLeft, kListTop, extent.width(), extent.height()));
    m_tlbMain->setGeometry(0, 0, width(), twipsToPixelsY(*this, kToolbarHeight));
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Corrects the size on the first showing only; later ones keep whatever size the user has
    // given the window.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // The designed size is the outer one: take off what the frame adds.
        const QSize frame = frameGeometry().size() - size();
        if (frame.width() > 0 || frame.height() > 0) {
            const QSize outer(twipsToPixelsX(*this, kOuterWidth), twipsToPixelsY(*this, kOuterHeight));
            // At 96 dots per inch the outer size is 496 by 383 pixels, so a frame adding 2 by 30
            // leaves 494 by 353 for the inside. The window is then centred by its outer size,
            // since move places the frame.
            resize(outer - frame);
            if (const QScreen *where = screen())
                move(where->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
    // Needed even when the inside keeps its size and no resize event follows, because the frame
    // now counts in the outer size that the list is measured from.
    Form_Resize();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program.
    event->accept();
    // Ends the event loop even if other windows are still open.
    QCoreApplication::quit();
}

void frmMain::GetCache()
{
    m_list->clear();
    // The Name tooltips tell the rows of kept sites; a list that cannot be read marks none.
    m_list->setKeptSites(keptsites::loadList(keptsites::defaultListPath()).sites);
    // Stays 0 without a control or when the call fails, and the status bar then reads "0 cached
    // items". The number is the control's own answer, not the model's row count.
    std::int32_t n = 0;
    if (m_Nimbrel1) {
        // Rows arrive one per ItemFound while the control lists; the list shows them together afterwards.
        m_list->beginAppend();
        com::Variant result;
        if (com::succeeded(m_Nimbrel1->Invoke(nimbrel::DISPID_GetCacheURLList, com::InvokeKind::Method, {}, &result)))
            n = result.int32Value();
        // Outside the success check, so beginAppend gets its counterpart after a failed call too.
        m_list->endAppend();
    }
    m_StatusBar->setSimpleText(
        QString::number(n) + (n == 1 ? QStringLiteral(" cached item") : QStringLiteral(" cached items")));
}

QStringView frmMain::GetFileName(QStringView sPath)
{
    return rows::fileNamePart(sPath);
}

void frmMain::Nimbrel1_ItemFound(std::span<com::Variant> args)
{
    // The arguments are picked by fixed positions below, so an event with another count is dropped
    // before any of them is read.
    if (args.size() != nimbrel::ItemFoundArgumentCount)
        return;
    // These are views of the event's own strings and must not be kept once the event has returned.
    const auto text = [&](int argument) { return QStringView(args[static_cast<std::size_t>(argument)].text()); };
    // What tells the entry from others of its address in its store, handed back when the row is deleted.
    com::Variant key;
    // The request names no entry, so it has to be made inside the event, while the control is
    // still at the entry it announces. If it fails, the row is listed all the same, with an empty
    // key.
    if (!m_Nimbrel1
        || com::failed(m_Nimbrel1->Invoke(nimbrel::DISPID_ListedEntryKey, com::InvokeKind::PropertyGet, {}, &key)))
        key = com::Variant::fromString({});
    // ArgName is used twice: cut down to the file name for the first column, and whole after the
    // columns, as the path belonging to the row.
    m_list->appendRow({ GetFileName(text(nimbrel::ArgName)), text(nimbrel::ArgInetAddress), text(nimbrel::ArgSize),
                          text(nimbrel::ArgExpires), text(nimbrel::ArgLastModified), text(nimbrel::ArgLastAccessed),
                          text(nimbrel::ArgLastChecked) },
        text(nimbrel::ArgName), key.text());
}

void frmMain::lvwCache_ColumnClick(int ColumnHeader)
{
    ColumnClick(m_lvwCache, m_sort, ColumnHeader);
}

void frmMain::tlbMain_ButtonClick(QAction *Button)
{
    // An action without the property gives an empty string, which matches no branch, so nothing
    // happens.
    const QString key = Button->property("key").toString().toLower();
    if (key == QLatin1String("get"))
        GetCache();
    else if (key == QLatin1String("delete"))
        DeleteCache();
    else if (key == QLatin1String("find"))
        FindFiles();
}

void frmMain::DeleteCache()
{
    // Read before anything is deleted: without it nothing may be.
    const std::optional<KeptSitesForDelete> kept = readKeptSitesForDelete(this);
    // No value means the whole command stops here: nothing is deleted, and the list and the status
    // text stay as they are.
    if (!kept)
        return;
    // Lives to the end of the method, so it spans the deletion and the reload.
    BusyPointer busy;
    const int n = m_list->rowCount();

    // Which rows are selected, from the selection's ranges, so the loop below
    // costs one look-up per row however the selection is made up.
    std::vector<bool> selected(static_cast<std::size_t>(n), false);
    // Rows 2 to 4 and row 7 arrive as two ranges and set the flags 2, 3, 4 and 7. A row covered by
    // several ranges, for instance by separate columns, is still handled once.
    for (const QItemSelectionRange &range : m_lvwCache->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom() && row < n; ++row)
            selected[static_cast<std::size_t>(row)] = true;
    }

    DeletionTally tally;
    int keptRows = 0;
    if (m_Nimbrel1) {
        // All rows are collected before the deletion starts, so the row numbers still fit the
        // flags taken from the selection.
        std::vector<ListedRow> rows;
        for (int i = 0; i < n; ++i) {
            if (!selected[static_cast<std::size_t>(i)])
                continue;
            // A kept row never gets into the batch; it is only counted, for the notice after the
            // reload.
            if (host::keepsListedEntry(kept->sites, m_list->textView(i, CacheListModel::InternetAddress),
                    m_list->localPath(i), m_list->entryKey(i))) {
                ++keptRows;
                continue;
            }
            // The row's own entry only: its address and key in the store of its local file.
            rows.push_back(
                { m_list->text(i, CacheListModel::InternetAddress), m_list->localPath(i), m_list->entryKey(i) });
        }
        // All of them as one action, off this thread; returns once it has ended.
        for (const std::int32_t answer : runDeletion(*m_Nimbrel1.get(), &m_deletionProgress, std::move(rows), this))
            tally.add(answer);
    }
    // The reload comes first because it writes a new count to the status bar, and reportNotDeleted
    // adds its notices to that text. In the other order the count would wipe them out.
    GetCache();
    reportNotDeleted(tally, keptRows, listProblemsNotice(kept->problems));
}

void frmMain::reportNotDeleted(const DeletionTally &tally, int kept, const QString &listNotice)
{
    QStringList notices = deletionNotices(tally);
    notices << keptNotice(kept) << listNotice;
    // Builds on the text already shown, so the count from GetCache stays in front of the notices'
    // source text.
    m_StatusBar->setSimpleText(withNotices(m_StatusBar->simpleText(), notices));
}

void frmMain::mnuFileClose_Click()
{
    // Ends at once: no window's closing handler runs and nothing is saved.
    std::fflush(nullptr);
    // _Exit runs no destructors and no atexit handlers and need not flush C streams, so buffered
    // output depends on the fflush before it.
    std::_Exit(EXIT_SUCCESS);
}

void frmMain::mnuEditSelectAll_Click()
{
    // Each call flips the flag, so the command alternates between selecting and deselecting every
    // row.
    m_AllSelected = !m_AllSelected;
    m_lvwCache->setFocus();
    const int n = m_list->rowCount();
    // An empty model has no index for row n - 1, so there would be no corners to build the
    // selection from.
    if (n == 0)
        return;
    // One selection change over every row; only the selected state changes.
    const QItemSelection everyRow(m_list->index(0, 0), m_list->index(n - 1, m_list->columnCount() - 1));
    m_lvwCache->selectionModel()->select(
        everyRow, m_AllSelected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void frmMain::mnuOptionsSet_Click()
{
    {
        // The inner block destroys the dialog before the reload begins. Its result is not looked
        // at: the list is reloaded after Cancel as well.
        frmCacheTypes dialog(m_Nimbrel1.get(), this);
        dialog.exec();
    }
    BusyPointer busy;
    GetCache();
}

void frmMain::mnuOptionsKeptSites_Click()
{
    frmKeptSites dialog(keptsites::defaultListPath(), this);
    // Only the marks of kept sites depend on this file, so the model gets the new sites and the
    // cache is not listed again. OK on an unchanged list also counts as accepted.
    if (dialog.exec() == QDialog::Accepted)
        m_list->setKeptSites(keptsites::loadList(keptsites::defaultListPath()).sites);
}

void frmMain::mnuHelpAbout_Click()
{
    // Declared before the dialog, which works on it, and therefore destroyed after it. The seeding
    // has to come before the dialog is built on the same registry.
    plat::Registry registry(m_registryFolder);
    seedSystemInfoTool(registry);
    frmAbout dialog(registry, this);
    dialog.exec();
}

} // namespace quillet::viewer
