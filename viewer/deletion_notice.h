#pragma once
// After a delete command the window knows what the control answered for each
// row it asked for: deleted, refused because the program that owns the store
// runs (it holds its stores, and nothing in them may change), failed with
// nothing changed, deleted in part, no longer there, or not reached because
// the user cancelled the deletion first. The status bar tells each kind apart.

#include <keptsites/kept_sites.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace quillet::viewer {

struct DeletionTally;

// What the status bar adds when `notDeleted` entries were refused because
// their program runs; empty for none.
QString notDeletedNotice(int notDeleted);

// What the status bar adds for the entries of `tally`, refused, failed,
// partly deleted, gone and not reached, each told apart; empty texts for the
// kinds of none.
QStringList deletionNotices(const DeletionTally &tally);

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
