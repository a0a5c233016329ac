#include "deletion_notice.h"

#include "cache_list_model.h"

namespace quillet::viewer {

int countStillListed(const CacheListModel &list, const QSet<QString> &asked)
{
    if (asked.isEmpty())
        return 0;
    int count = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (asked.contains(list.textView(row, CacheListModel::InternetAddress).toString()))
            ++count;
    }
    return count;
}

QString notDeletedNotice(int notDeleted)
{
    if (notDeleted <= 0)
        return {};
    if (notDeleted == 1)
        return QStringLiteral("1 entry was not deleted: the program that holds it (a running browser) must be "
                              "closed first.");
    return QStringLiteral("%1 entries were not deleted: the program that holds them (a running browser) must be "
                          "closed first.")
        .arg(notDeleted);
}

} // namespace quillet::viewer
