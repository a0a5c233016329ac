#pragma once
// After a delete command and the reload that follows it, the window knows
// which addresses it asked to delete and which of them the cache still lists.
// The control deletes silently; an entry still listed is one its browser kept,
// because a browser that runs holds its stores and nothing in them may change.

#include <QSet>
#include <QString>

namespace quillet::viewer {

class CacheListModel;

// The rows of `list` whose Internet Address is one of `asked`.
int countStillListed(const CacheListModel &list, const QSet<QString> &asked);

// What the status bar adds when `notDeleted` entries were not deleted; empty for none.
QString notDeletedNotice(int notDeleted);

} // namespace quillet::viewer
