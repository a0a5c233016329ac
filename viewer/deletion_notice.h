#pragma once
// After a delete command and the reload that follows it, the window knows
// which addresses it asked to delete and which of them the cache still lists.
// The control deletes silently; an entry still listed is one its browser kept,
// because a browser that runs holds its stores and nothing in them may change.

#include <keptsites/kept_sites.h>

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace quillet::viewer {

class CacheListModel;

// The rows of `list` whose Internet Address is one of `asked`.
int countStillListed(const CacheListModel &list, const QSet<QString> &asked);

// What the status bar adds when `notDeleted` entries were not deleted; empty for none.
QString notDeletedNotice(int notDeleted);

// What the status bar adds when `kept` selected entries were left in place
// because their sites are kept; empty for none.
QString keptNotice(int kept);

// What the status bar adds about lines of the kept-sites list that name no
// site; empty when every line names one.
QString listProblemsNotice(const std::vector<keptsites::LineProblem> &problems);

// The status text after a delete command: `status` (the count) followed by
// the notices that are not empty; the notices alone when `status` is empty.
QString withNotices(const QString &status, const QStringList &notices);

// The user's kept-sites list as a delete command reads it, just before it
// deletes. A list that cannot be read is told in a message box over `owner`
// and gives nothing: the command then deletes nothing, since it cannot tell
// what the user meant to keep.
struct KeptSitesForDelete {
    keptsites::KeptSites sites;
    std::vector<keptsites::LineProblem> problems;
};
std::optional<KeptSitesForDelete> readKeptSitesForDelete(QWidget *owner);

} // namespace quillet::viewer
