/*
 * Words the outcome of a delete command for the status bar and reads the kept-sites list the
 * command needs beforehand. The notice functions turn a count or a list of problems into a
 * sentence, with an empty text for nothing to tell. withNotices relies on that: it skips the empty
 * texts and strings the others behind the status.
 */
#include "deletion_notice.h"

#include "deletion_tally.h"

#include <keptsites/kept_sites_file.h>

#include <QDir>
#include <QMessageBox>
#include <QStringList>

namespace quillet::viewer {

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

namespace {

// `many` must hold a %1 for the count; `one` is returned as it stands. A count of 3 gives `many`
// with 3 put in.
QString countedNotice(int count, const QString &one, const QString &many)
{
    if (count <= 0)
        return {};
    return count == 1 ? one : many.arg(count);
}

} // namespace

QStringList deletionNotices(const DeletionTally &tally)
{
    // Each kind keeps its place even when its text is empty, so the list has five texts in this
    // order whatever the tally holds.
    return {
        notDeletedNotice(tally.refused),
        countedNotice(tally.failed, QStringLiteral("1 entry could not be deleted and was left as it was."),
            QStringLiteral("%1 entries could not be deleted and were left as they were.")),
        countedNotice(tally.partly, QStringLiteral("1 entry could be deleted only in part."),
            QStringLiteral("%1 entries could be deleted only in part.")),
        countedNotice(tally.notFound, QStringLiteral("1 entry was no longer there."),
            QStringLiteral("%1 entries were no longer there.")),
        countedNotice(tally.notReached,
            QStringLiteral("1 entry was not deleted: the deletion was cancelled before it was reached."),
            QStringLiteral("%1 entries were not deleted: the deletion was cancelled before they were reached.")),
    };
}

QString keptNotice(int kept)
{
    if (kept <= 0)
        return {};
    if (kept == 1)
        return QStringLiteral("1 entry of a kept site was not deleted.");
    return QStringLiteral("%1 entries of kept sites were not deleted.").arg(kept);
}

QString listProblemsNotice(const std::vector<keptsites::LineProblem> &problems)
{
    if (problems.empty())
        return {};
    if (problems.size() == 1)
        return QStringLiteral("Line %1 of the kept-sites list names no site and was ignored.")
            .arg(problems.front().line);
    QStringList numbers;
    for (const keptsites::LineProblem &problem : problems)
        numbers << QString::number(problem.line);
    return QStringLiteral("Lines %1 of the kept-sites list name no site and were ignored.")
        .arg(numbers.join(QStringLiteral(", ")));
}

QString withNotices(const QString &status, const QStringList &notices)
{
    QString text = status;
    // The status is expected without a full stop, so the first notice shown brings one; notices
    // end with their own, so later ones need just a space. "Done" with "A.", an empty text and
    // "B." gives "Done. A. B."
    QString separator = status.isEmpty() ? QString() : QStringLiteral(". ");
    for (const QString &notice : notices) {
        if (notice.isEmpty())
            continue;
        text += separator + notice;
        separator = QStringLiteral(" ");
    }
    return text;
}

std::optional<KeptSitesForDelete> readKeptSitesForDelete(QWidget *owner)
{
    const QString path = keptsites::defaultListPath();
    keptsites::LoadedList list = keptsites::loadList(path);
    // Only a list that is damaged as a whole stops the command. Single lines that name no site
    // travel on in `problems`, for listProblemsNotice to tell.
    if (list.isDamaged()) {
        QMessageBox::warning(owner, QStringLiteral("Delete Cache"),
            QStringLiteral("Nothing was deleted: the kept-sites list \"%1\" cannot be read (%2).\n\n"
                           "Correct the file or remove it, then delete again.")
                .arg(QDir::toNativeSeparators(path), list.error));
        return std::nullopt;
    }
    return KeptSitesForDelete { std::move(list.sites), std::move(list.problems) };
}

} // namespace quillet::viewer
