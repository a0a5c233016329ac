#pragma once
// The main window: the cache list lvwCache filled by the Nimbrel1 control,
// the toolbar tlbMain, the menus and the one-line StatusBar. Every command
// that changes the cache or the type selection ends with a full reload
// through GetCache.

#include "basFind.h"
#include "deletion_tally.h"

#ifndef Q_MOC_RUN // moc cannot read the C++20 library headers these pull in
#include "deletion_progress.h"

#include <quillet/com/control.h>
#include <quillet/com/dispatch.h>
#endif

#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringView>

class QAction;
class QToolBar;

namespace quillet::viewer {

class CacheListModel;
class ImageList;
class ReportList;
class SimpleStatusBar;

class frmMain final : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // False when the control could not be created; the window then lists nothing.
    bool hasControl() const { return static_cast<bool>(m_Nimbrel1); }

    // Reloads the list and the count. Changes neither the pointer nor the
    // status text before it: callers that want them set them around it.
    void GetCache();
    // The text after the last backslash of sPath, or sPath whole without one.
    static QStringView GetFileName(QStringView sPath);
    // The list's size in twips for an outer window size in twips: H - 1450 by
    // W - 100, never below 0.
    static QSize lvwCacheExtent(int outerWidth, int outerHeight);

    // The Find window over this list; it deletes through Nimbrel1 and reloads
    // with GetCache when it closes.
    void FindFiles();

    ReportList *lvwCache() const { return m_lvwCache; }
    CacheListModel *cacheList() const { return m_list; }
    QToolBar *tlbMain() const { return m_tlbMain; }
    SimpleStatusBar *StatusBar() const { return m_StatusBar; }
    ImageList *imlIcons() const { return m_imlIcons; }
    ImageList *imgUpDown() const { return m_imgUpDown; }
    com::IDispatch *Nimbrel1() const { return m_Nimbrel1.get(); }
    // Where Nimbrel1's DeletionProgress events go, from the thread that deletes.
    DeletionProgress &deletionProgress() { return m_deletionProgress; }
    bool AllSelected() const { return m_AllSelected; }
    const ColumnSortState &sortState() const { return m_sort; }

    // The folder of the registry the About window's System Info reads.
    void setRegistryFolder(const QString &folder) { m_registryFolder = folder; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    void createToolBar();
    void createList();
    void createNimbrel1();
    void Form_Load();
    void Form_Resize();

    void Nimbrel1_ItemFound(std::span<com::Variant> args);
    void lvwCache_ColumnClick(int ColumnHeader);
    void tlbMain_ButtonClick(QAction *Button);
    void DeleteCache();
    // After the reload that follows a delete command: says in the status bar
    // what became of the entries the control did not delete (`tally`), how many
    // selected entries were `kept` as entries of kept sites, and `listNotice`
    // about lines of the kept-sites list that name no site.
    void reportNotDeleted(const DeletionTally &tally, int kept = 0, const QString &listNotice = {});
    void mnuFileClose_Click();
    void mnuEditSelectAll_Click();
    void mnuOptionsSet_Click();
    void mnuOptionsKeptSites_Click();
    void mnuHelpAbout_Click();

    QAction *addMenuEntry(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
        void (frmMain::*command)());

    QWidget *m_client = nullptr; // the window's inside, where the toolbar and the list sit at their twip places
    QToolBar *m_tlbMain = nullptr;
    ReportList *m_lvwCache = nullptr;
    CacheListModel *m_list = nullptr;
    SimpleStatusBar *m_StatusBar = nullptr;
    ImageList *m_imlIcons = nullptr;
    ImageList *m_imgUpDown = nullptr;
    com::ComPtr<com::IDispatch> m_Nimbrel1;
    com::ComPtr<com::IControl> m_Nimbrel1Site;
    DeletionProgress m_deletionProgress;
    ColumnSortState m_sort;
    bool m_AllSelected = false;
    bool m_shownOnce = false;
    QString m_registryFolder;
};

} // namespace quillet::viewer
