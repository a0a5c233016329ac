/*
 * Collects listed rows into distinct targets, then settles them in one run. Targets that are kept,
 * ambiguous or part of a dry run are judged here; the rest go to the control together, and its
 * answer per row is combined with what the sources recorded in the store to give a reason. Reports
 * are gathered by target position and handed out at the end, so both kinds come in listing order.
 * The store that saw the listing must also be the one passed to the run, since its counts and
 * answers decide the reports.
 */
#include "deletion.h"

#include "escaping.h"

#include <ansi/ansi_code_page.h>
#include <quillet/host/kept_entry.h>
#include <quillet/nimbrel.h>
#include <urlcache/store/listed_key.h>

namespace quillet::cli {

namespace {

const char *resultWord(DeleteResult result)
{
    // These words appear in both the text and the JSON output. The return after the switch covers
    // a value outside the enum.
    switch (result) {
    case DeleteResult::WouldDelete:
        return "would delete";
    case DeleteResult::Deleted:
        return "deleted";
    case DeleteResult::Refused:
        return "refused";
    case DeleteResult::Failed:
        return "failed";
    case DeleteResult::Skipped:
        return "skipped";
    case DeleteResult::Kept:
        return "kept";
    case DeleteResult::PartlyDeleted:
        return "partly deleted";
    case DeleteResult::NotFound:
        return "not found";
    case DeleteResult::NotReached:
        return "not deleted";
    }
    return "failed";
}

QString sourceList(const std::vector<DeleteAnswer> &answers, urlcache::DeleteOutcome outcome)
{
    QStringList names;
    // Answers with another outcome or without an origin are left out, and a source that answered
    // twice is named once. With no match the result is an empty text.
    for (const DeleteAnswer &answer : answers) {
        if (answer.outcome == outcome && answer.origin != nullptr)
            names << QString::fromStdString(answer.origin->description);
    }
    names.removeDuplicates();
    return names.join(QStringLiteral(", "));
}

DeleteReport reportOf(const QString &address, const QString &localFile, DeleteResult result, QString reason)
{
    DeleteReport report;
    report.address = address;
    report.localFile = localFile;
    report.result = result;
    report.reason = std::move(reason);
    return report;
}

// What the control answered for one row, with what each source that holds it answered.
DeleteReport judge(const ListedRowTexts &row, std::int32_t answer, const std::vector<DeleteAnswer> &answers)
{
    using urlcache::DeleteOutcome;
    // The control's number alone picks the result; the sources' answers just name who was in the
    // way. A number without a case of its own is reported as failed.
    switch (answer) {
    case nimbrel::DeleteDone:
        return reportOf(row.address, row.localFile, DeleteResult::Deleted, {});
    case nimbrel::DeleteRefused:
        return reportOf(row.address, row.localFile, DeleteResult::Refused,
            QStringLiteral("its browser is running: %1").arg(sourceList(answers, DeleteOutcome::InUse)));
    case nimbrel::DeletePartly:
        return reportOf(row.address, row.localFile, DeleteResult::PartlyDeleted,
            QStringLiteral("only part of it could be removed: %1")
                .arg(sourceList(answers, DeleteOutcome::PartlyDeleted)));
    case nimbrel::DeleteNotFound:
        return reportOf(
            row.address, row.localFile, DeleteResult::NotFound, QStringLiteral("its store no longer holds it"));
    case nimbrel::DeleteNotReached:
        return reportOf(
            row.address, row.localFile, DeleteResult::NotReached, QStringLiteral("stopped before its turn"));
    default:
        return reportOf(row.address, row.localFile, DeleteResult::Failed,
            QStringLiteral("could not be changed, nothing was: %1").arg(sourceList(answers, DeleteOutcome::Failed)));
    }
}

// A text as the sources get it from the control: the control hands the
// URL cache API the text in the system code page, and the API reads it
// back into UTF-8.
std::string asSourcesGetIt(const QString &text)
{
    const plat::AnsiCodePage &codePage = plat::systemAnsiCodePage();
    // A character the code page lacks is changed here, and the lookup has to use the changed text
    // to find what the sources recorded.
    std::string coded = codePage.fromUtf16(text.toStdU16String());
    if (codePage.isUtf8())
        return coded;
    static const plat::AnsiCodePage utf8("UTF-8");
    return utf8.fromUtf16(codePage.toUtf16(coded));
}

} // namespace

void DeletionPlan::add(const ListedRow &row)
{
    const QStringView address = row.texts[rows::InternetAddress];
    // The target is identified by the store's own texts when the row has its entry, and by the
    // control's otherwise. The control's texts are kept beside them, because those are what it
    // gets back.
    std::string url = row.entry != nullptr ? row.entry->entry.url : address.toString().toStdString();
    std::string file = row.entry != nullptr ? row.entry->entry.localFileName : row.localPath.toString().toStdString();
    std::string storeKey = row.entry != nullptr ? row.entry->entry.key : row.key.toString().toStdString();
    std::string index = file;
    // The zero bytes keep the parts apart: without them the file "ab" with key "c" would give the
    // same index as "a" with "bc".
    index.append(1, '\0').append(storeKey).append(1, '\0').append(url);
    // The size before the push is the position the new target will get. For a repeated row nothing
    // is inserted and the iterator points at the first one's position.
    const auto [it, added] = m_index.try_emplace(std::move(index), m_targets.size());
    if (added) {
        m_targets.push_back({ { address.toString(), row.localPath.toString(), row.key.toString() }, std::move(url),
            std::move(file), std::move(storeKey), 0 });
    }
    // Counts repeats as well, so that judgeBeforehand can compare it with how many entries the
    // store holds.
    ++m_targets[it->second].listed;
}

void DeletionPlan::run(const com::ComPtr<com::IDispatch> &control, ObservedStore &store, bool dryRun,
    const keptsites::KeptSites &kept, const DeletionWatch &watch, const Answered &answered) const
{
    std::vector<DeleteReport> reports(m_targets.size());
    std::vector<std::size_t> toDelete;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        // What gets no report here is left for the control; its position is kept so that the
        // answer finds its way back to the same slot.
        if (std::optional<DeleteReport> report = judgeBeforehand(m_targets[i], store, dryRun, kept))
            reports[i] = std::move(*report);
        else
            toDelete.push_back(i);
    }

    // A dry run gets here with nothing to delete, so the control is not called.
    if (!toDelete.empty()) {
        std::vector<const ListedRowTexts *> rows;
        rows.reserve(toDelete.size());
        // The pointers stay valid through the call because m_targets does not change during a run.
        for (const std::size_t i : toDelete)
            rows.push_back(&m_targets[i].texts);
        const std::vector<std::int32_t> results = deleteListedRows(control, rows, watch);
        // Results are in the order of toDelete, not of m_targets: if targets 0 and 2 were handed
        // over, results[1] belongs to target 2.
        for (std::size_t j = 0; j < toDelete.size(); ++j) {
            const ListedRowTexts &texts = m_targets[toDelete[j]].texts;
            const std::string key = plat::systemAnsiCodePage().fromUtf16(texts.key.toStdU16String());
            reports[toDelete[j]] = judge(texts, results[j],
                store.takeRowAnswers(asSourcesGetIt(texts.address), asSourcesGetIt(texts.localFile), key));
        }
    }

    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const Target &target = m_targets[i];
        DeleteReport &report = reports[i];
        // Without a store key there is nothing to describe, and partition and container stay
        // empty.
        if (!target.storeKey.empty()) {
            const urlcache::ListedKey told = urlcache::describeListedKey(store, target.file, target.storeKey);
            report.partition = QString::fromStdString(told.description.partition);
            report.container = QString::fromStdString(told.container);
        }
        answered(report);
    }
}

std::optional<DeleteReport> DeletionPlan::judgeBeforehand(
    const Target &target, const ObservedStore &store, bool dryRun, const keptsites::KeptSites &kept)
{
    const ListedRowTexts &row = target.texts;
    // Checked first, so a kept site is reported as kept in a dry run too, and even when other
    // entries share its address.
    if (host::keepsListedEntry(kept, std::string_view(target.url), target.file, target.storeKey))
        return reportOf(
            row.address, row.localFile, DeleteResult::Kept, QStringLiteral("its site is on the kept-sites list"));
    // With one row listed and three entries held, two would be deleted unseen, so the target is
    // skipped and the reason says 2.
    const std::size_t held = store.addressCount(target.url, target.file, target.storeKey);
    if (held > target.listed)
        return reportOf(row.address, row.localFile, DeleteResult::Skipped,
            QStringLiteral("%1 more entries not listed hold this address in the same store").arg(held - target.listed));
    // Comes after the other checks, so that a dry run foretells the same kept and skipped rows as
    // a real one.
    if (dryRun)
        return reportOf(row.address, row.localFile, DeleteResult::WouldDelete, {});
    return std::nullopt;
}

bool writeDeleteReport(const DeleteReport &report, OutputFormat format, OutputSink &sink)
{
    std::string line;
    if (format == OutputFormat::Json) {
        line += "{\"result\":\"";
        line += resultWord(report.result);
        line += "\",\"url\":";
        appendJsonString(line, QStringView(report.address));
        line += ",\"file\":";
        appendJsonString(line, QStringView(report.localFile));
        // Both members are written in each object, as null when empty, so readers find the same
        // set of names on each line.
        for (const auto &[name, value] : { std::pair { ",\"partition\":", &report.partition },
                 std::pair { ",\"container\":", &report.container } }) {
            line += name;
            if (value->isEmpty())
                line += "null";
            else
                appendJsonString(line, QStringView(*value));
        }
        line += ",\"reason\":";
        if (report.reason.isEmpty())
            line += "null";
        else
            appendJsonString(line, QStringView(report.reason));
        line += report.result == DeleteResult::Kept ? ",\"kept\":true}\n" : ",\"kept\":false}\n";
    } else {
        QString escaped;
        QString text = QString::fromLatin1(resultWord(report.result)).leftJustified(14);
        // The buffer can be used again for the reason, since the escaped address has already been
        // copied into the text.
        text += escapeControlCharacters(report.address, escaped);
        if (!report.reason.isEmpty())
            text += QStringLiteral("  (%1)").arg(escapeControlCharacters(report.reason, escaped));
        text += u'\n';
        // Text output goes out in the system code page, while the JSON line above is UTF-8.
        line = plat::systemAnsiCodePage().fromUtf16(text.toStdU16String());
    }
    sink.write(line);
    return sink.flush();
}

// A row not found counts as not done, although nothing of it is left to delete.
bool isDone(DeleteResult result)
{
    return result == DeleteResult::Deleted || result == DeleteResult::WouldDelete || result == DeleteResult::Kept;
}

} // namespace quillet::cli
