#pragma once
// The Find window: finds the rows of the main list whose name or internet
// address matches a wildcard pattern and lists copies of them. On the results
// the user deletes the entries behind selected rows, selects or deselects all
// rows, sorts by a column and saves the rows to a comma-separated file.
//
// The window never reads the URL cache: it walks the rows the main list shows,
// in their display order. FindFiles (frmMain) opens a fresh instance modally
// and, when Dirty says entries were deleted, reloads the main list after it
// closes.

#include "basFind.h"
#include "deletion_tally.h"

#ifndef Q_MOC_RUN // moc cannot read the C++20 library headers these pull in
#include <quillet/com/dispatch.h>

#include <cstdint>
#include <map>
#include <tuple>
#endif

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace plat {
class RowMatcher;
}

namespace quillet::viewer {

class CacheListModel;
class DeletionProgress;
class ImageList;
class ReportList;
class SimpleStatusBar;

class frmFind final : public QDialog {
    Q_OBJECT

public:
    // Nimbrel1 is the control that deletes entries; it may be null.
    frmFind(com::IDispatch *Nimbrel1, QWidget *owner);
    ~frmFind() override;

    // The list to search, the main window's lvwCache. Only its rows, in
    // display order, and of each row its seven texts are read.
    void setCacheLVW(ReportList *CacheLVW);
    // Where the control's event sink writes DeletionProgress, the main
    // window's; without it the progress window of a long deletion shows the
    // rows in all only.
    void setDeletionProgress(DeletionProgress *progress) { m_deletionProgress = progress; }
    // True once the delete command has met a selected row; never cleared.
    bool Dirty() const { return m_Dirty; }
    // What the control answered last for each entry the delete command asked
    // for, so the main window can tell after its reload what was not deleted.
    // An entry asked for again counts once, by its last answer.
    DeletionTally deletionTally() const;
    // How many selected rows the delete command left in place as entries of
    // kept sites, and what it had to say about the kept-sites list's lines.
    int keptCount() const { return m_keptCount; }
    const QString &keptSitesNotice() const { return m_keptSitesNotice; }

    // The pattern searched for: the text as typed for a whole-string search,
    // else trimmed of spaces and between two stars; upper-cased unless the
    // search is case sensitive.
    static QString BuildPattern(const QString &text, bool matchWholeString, bool caseSensitive);
    // lvwResults' size in twips for an outer window size in twips: W - 100 by
    // H - 2000, never below 0.
    static QSize lvwResultsExtent(int outerWidth, int outerHeight);

    QLineEdit *txtSearchString() const { return m_txtSearchString; }
    QCheckBox *chkMatchWholeString() const { return m_chkMatchWholeString; }
    QCheckBox *chkCaseSensitive() const { return m_chkCaseSensitive; }
    QPushButton *cmdFind() const { return m_cmdFind; }
    QPushButton *cmdStop() const { return m_cmdStop; }
    ReportList *lvwResults() const { return m_lvwResults; }
    CacheListModel *results() const { return m_results; }
    SimpleStatusBar *StatusBar() const { return m_StatusBar; }
    QMenuBar *menuBar() const { return m_menuBar; }
    ImageList *imlUpDown() const { return m_imlUpDown; }
    const ColumnSortState &sortState() const { return m_sort; }
    bool isSearching() const { return m_searching; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void createMenus();
    void createList();

    void cmdFind_Click();
    void cmdStop_Click();
    void Form_Resize();
    void lvwResults_ColumnClick(int ColumnHeader);
    void mnuEditDelete_Click();
    void mnuEditSelectAll_Click();
    void mnuOptionsClose_Click();
    void mnuOptionsSaveAs_Click();
    void SaveCache(const QString &path);

    void searchRows(plat::RowMatcher &matcher);
    void showFoundRows();

    com::IDispatch *m_Nimbrel1;
    DeletionProgress *m_deletionProgress = nullptr;
    QPointer<ReportList> m_CacheLVW;
    bool m_Dirty = false;
    // The last answer of the control for each entry asked for, by the
    // address, local file and key of its row.
    std::map<std::tuple<QString, QString, QString>, std::int32_t> m_lastAnswers;
    int m_keptCount = 0;
    QString m_keptSitesNotice;
    bool m_stopRequested = false;
    bool m_allSelected = false;
    bool m_searching = false;
    bool m_shownOnce = false;
    ColumnSortState m_sort;

    QMenuBar *m_menuBar = nullptr;
    QWidget *m_client = nullptr; // the inside between the menu bar and the status bar
    QGroupBox *m_Frame1 = nullptr;
    QLabel *m_Label1 = nullptr;
    QLineEdit *m_txtSearchString = nullptr;
    QCheckBox *m_chkMatchWholeString = nullptr;
    QCheckBox *m_chkCaseSensitive = nullptr;
    QPushButton *m_cmdFind = nullptr;
    QPushButton *m_cmdStop = nullptr;
    ReportList *m_lvwResults = nullptr;
    CacheListModel *m_results = nullptr;
    SimpleStatusBar *m_StatusBar = nullptr;
    ImageList *m_imlUpDown = nullptr;
};

} // namespace quillet::viewer
