// FindFiles: opens a fresh Find window over lvwCache, modal over the main
// window, and reloads the list when the window reports deletions.

#include "busy_pointer.h"
#include "frmFind.h"
#include "frmMain.h"
#include "simple_status_bar.h"

#include <QCoreApplication>

#include <memory>

namespace quillet::viewer {

void frmMain::FindFiles()
{
    auto find = std::make_unique<frmFind>(m_Nimbrel1.get(), this);
    find->setCacheLVW(m_lvwCache);
    find->setDeletionProgress(&m_deletionProgress);
    find->exec();

    // Rows of kept sites left in place are told too, even when nothing else was deleted.
    if (find->Dirty() || find->keptCount() > 0) {
        BusyPointer busy;
        m_StatusBar->setSimpleText(QStringLiteral("Retrieving cache..."));
        QCoreApplication::processEvents(); // paints the text before the reload
        GetCache();
        reportNotDeleted(find->deletionTally(), find->keptCount(), find->keptSitesNotice());
    }
    // Dropping the window discards its results, Dirty and select-all toggle.
    find.reset();
}

} // namespace quillet::viewer
