#include "deletion.h"

#include "escaping.h"

#include <ansi/ansi_code_page.h>
#include <keptsites/kept_entry.h>
#include <quillet/nimbrel.h>
#include <urlcache/store/listed_key.h>

#include <array>

namespace quillet::cli {

namespace {

const char *resultWord(DeleteResult result)
{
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
    }
    return "failed";
}

QString sourceList(const std::vector<DeleteAnswer> &answers, urlcache::DeleteOutcome outcome)
{
    QStringList names;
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

// What the control answered for one row, with the store that answered.
DeleteReport judge(
    const QString &address, const QString &localFile, std::int32_t answer, const std::vector<DeleteAnswer> &answers)
{
    using urlcache::DeleteOutcome;
    switch (answer) {
    case nimbrel::DeleteDone:
        return reportOf(address, localFile, DeleteResult::Deleted, {});
    case nimbrel::DeleteRefused:
        return reportOf(address, localFile, DeleteResult::Refused,
            QStringLiteral("its browser is running: %1").arg(sourceList(answers, DeleteOutcome::InUse)));
    case nimbrel::DeletePartly:
        return reportOf(address, localFile, DeleteResult::PartlyDeleted,
            QStringLiteral("only part of it could be removed: %1")
                .arg(sourceList(answers, DeleteOutcome::PartlyDeleted)));
    case nimbrel::DeleteNotFound:
        return reportOf(address, localFile, DeleteResult::NotFound, QStringLiteral("its store no longer holds it"));
    default:
        return reportOf(address, localFile, DeleteResult::Failed,
            QStringLiteral("could not be changed, nothing was: %1").arg(sourceList(answers, DeleteOutcome::Failed)));
    }
}

} // namespace

void DeletionPlan::add(const ListedRow &row)
{
    const QStringView address = row.texts[rows::InternetAddress];
    std::string url = row.entry != nullptr ? row.entry->entry.url : address.toString().toStdString();
    std::string file = row.entry != nullptr ? row.entry->entry.localFileName : row.localPath.toString().toStdString();
    std::string storeKey = row.entry != nullptr ? row.entry->entry.key : row.key.toString().toStdString();
    std::string index = file;
    index.append(1, '\0').append(storeKey).append(1, '\0').append(url);
    const auto [it, added] = m_index.try_emplace(std::move(index), m_targets.size());
    if (added) {
        m_targets.push_back({ address.toString(), row.localPath.toString(), row.key.toString(), std::move(url),
            std::move(file), std::move(storeKey), 0 });
    }
    ++m_targets[it->second].listed;
}

void DeletionPlan::run(const com::ComPtr<com::IDispatch> &control, ObservedStore &store, bool dryRun,
    const keptsites::KeptSites &kept, const Answered &answered) const
{
    for (const Target &target : m_targets) {
        DeleteReport report = runOne(target, control, store, dryRun, kept);
        if (!target.storeKey.empty()) {
            const urlcache::ListedKey told = urlcache::describeListedKey(store, target.file, target.storeKey);
            report.partition = QString::fromStdString(told.description.partition);
            report.container = QString::fromStdString(told.container);
        }
        answered(report);
    }
}

DeleteReport DeletionPlan::runOne(const Target &target, const com::ComPtr<com::IDispatch> &control,
    ObservedStore &store, bool dryRun, const keptsites::KeptSites &kept)
{
    if (keptsites::keepsListedEntry(kept, std::string_view(target.url), target.file, target.storeKey))
        return reportOf(
            target.address, target.localFile, DeleteResult::Kept, QStringLiteral("its site is on the kept-sites list"));
    const std::size_t held = store.addressCount(target.url, target.file, target.storeKey);
    if (held > target.listed)
        return reportOf(target.address, target.localFile, DeleteResult::Skipped,
            QStringLiteral("%1 more entries not listed hold this address in the same store").arg(held - target.listed));
    if (dryRun)
        return reportOf(target.address, target.localFile, DeleteResult::WouldDelete, {});
    store.takeDeleteAnswers();
    std::array<com::Variant, 3> args = { com::Variant::fromString(target.address.toStdU16String()),
        com::Variant::fromString(target.localFile.toStdU16String()),
        com::Variant::fromString(target.key.toStdU16String()) };
    com::Variant answer;
    if (com::failed(control->Invoke(nimbrel::DISPID_DeleteListedEntry, com::InvokeKind::Method, args, &answer)))
        answer = com::Variant::fromInt32(nimbrel::DeleteFailed);
    return judge(target.address, target.localFile, answer.int32Value(), store.takeDeleteAnswers());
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
        text += escapeControlCharacters(report.address, escaped);
        if (!report.reason.isEmpty())
            text += QStringLiteral("  (%1)").arg(escapeControlCharacters(report.reason, escaped));
        text += u'\n';
        line = plat::systemAnsiCodePage().fromUtf16(text.toStdU16String());
    }
    sink.write(line);
    return sink.flush();
}

bool isDone(DeleteResult result)
{
    return result == DeleteResult::Deleted || result == DeleteResult::WouldDelete || result == DeleteResult::Kept;
}

} // namespace quillet::cli
