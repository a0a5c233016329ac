#include "deletion.h"

#include "escaping.h"

#include <ansi/ansi_code_page.h>
#include <quillet/nimbrel.h>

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

// What the sources answered, as one result: a running browser outweighs a
// failure, which outweighs success.
DeleteReport judge(const QString &address, const std::vector<DeleteAnswer> &answers)
{
    using urlcache::DeleteOutcome;
    const auto any = [&](DeleteOutcome outcome) {
        return std::any_of(answers.begin(), answers.end(), [&](const DeleteAnswer &a) { return a.outcome == outcome; });
    };
    if (any(DeleteOutcome::InUse))
        return { address, DeleteResult::Refused,
            QStringLiteral("its browser is running: %1").arg(sourceList(answers, DeleteOutcome::InUse)) };
    if (any(DeleteOutcome::Failed))
        return { address, DeleteResult::Failed,
            QStringLiteral("could not be changed: %1").arg(sourceList(answers, DeleteOutcome::Failed)) };
    if (any(DeleteOutcome::Deleted))
        return { address, DeleteResult::Deleted, {} };
    return { address, DeleteResult::Failed, QStringLiteral("no entry holds this address any more") };
}

} // namespace

void DeletionPlan::add(const ListedRow &row)
{
    const QStringView address = row.texts[rows::InternetAddress];
    std::string url = row.entry != nullptr ? row.entry->entry.url : address.toString().toStdString();
    const auto [it, added] = m_index.try_emplace(url, m_targets.size());
    if (added)
        m_targets.push_back({ address.toString(), std::move(url), 0 });
    ++m_targets[it->second].listed;
}

std::vector<DeleteReport> DeletionPlan::run(const com::ComPtr<com::IDispatch> &control, ObservedStore &store,
    bool dryRun, const keptsites::KeptSites &kept) const
{
    std::vector<DeleteReport> reports;
    reports.reserve(m_targets.size());
    for (const Target &target : m_targets) {
        if (kept.keepsAddress(std::string_view(target.url))) {
            reports.push_back(
                { target.address, DeleteResult::Kept, QStringLiteral("its site is on the kept-sites list") });
            continue;
        }
        const std::size_t held = store.addressCount(target.url);
        if (held > target.listed) {
            reports.push_back({ target.address, DeleteResult::Skipped,
                QStringLiteral("%1 more entries not listed hold this address").arg(held - target.listed) });
            continue;
        }
        if (dryRun) {
            reports.push_back({ target.address, DeleteResult::WouldDelete, {} });
            continue;
        }
        store.takeDeleteAnswers();
        com::Variant address = com::Variant::fromString(target.address.toStdU16String());
        control->Invoke(nimbrel::DISPID_DeleteCacheEntry, com::InvokeKind::Method, std::span(&address, 1), nullptr);
        reports.push_back(judge(target.address, store.takeDeleteAnswers()));
    }
    return reports;
}

bool writeDeleteReports(const std::vector<DeleteReport> &reports, OutputFormat format, OutputSink &sink)
{
    const plat::AnsiCodePage &codePage = plat::systemAnsiCodePage();
    QString escaped;
    std::string line;
    for (const DeleteReport &report : reports) {
        line.clear();
        if (format == OutputFormat::Json) {
            line += "{\"result\":\"";
            line += resultWord(report.result);
            line += "\",\"url\":";
            appendJsonString(line, QStringView(report.address));
            line += ",\"reason\":";
            if (report.reason.isEmpty())
                line += "null";
            else
                appendJsonString(line, QStringView(report.reason));
            line += report.result == DeleteResult::Kept ? ",\"kept\":true}\n" : ",\"kept\":false}\n";
        } else {
            QString text = QString::fromLatin1(resultWord(report.result)).leftJustified(14);
            text += escapeControlCharacters(report.address, escaped);
            if (!report.reason.isEmpty())
                text += QStringLiteral("  (%1)").arg(escapeControlCharacters(report.reason, escaped));
            text += u'\n';
            line = codePage.fromUtf16(text.toStdU16String());
        }
        sink.write(line);
    }
    return sink.flush();
}

bool allDone(const std::vector<DeleteReport> &reports)
{
    return std::all_of(reports.begin(), reports.end(), [](const DeleteReport &r) {
        return r.result == DeleteResult::Deleted || r.result == DeleteResult::WouldDelete
            || r.result == DeleteResult::Kept;
    });
}

} // namespace quillet::cli
