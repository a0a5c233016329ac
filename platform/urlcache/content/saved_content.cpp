#include "saved_content.h"

#include "content_sinks.h"

#include <algorithm>

namespace quillet::urlcache {

namespace {

bool keepsWhatWasWritten(ContentOutcome outcome)
{
    return outcome == ContentOutcome::Complete || outcome == ContentOutcome::StoredAsIs
        || outcome == ContentOutcome::Partial || outcome == ContentOutcome::Damaged;
}

} // namespace

ContentReport writeContentToFile(UniqueFd fd, const StoredResponse &response, bool &keep,
    const std::function<bool(std::uint64_t)> &keepGoing, const ContentLimits &limits)
{
    FileContentSink sink(std::move(fd), keepGoing);
    ContentReport report = writeContent(response, sink, limits);
    // A ranged body may end in a hole: the file is as long as the resource's known part.
    const std::uint64_t end
        = report.ranges.empty() ? 0 : report.ranges.back().resourceOffset + report.ranges.back().length;
    const bool finished = sink.finish(std::max(end, report.written));
    if (!finished && keepsWhatWasWritten(report.outcome)) {
        report.outcome = ContentOutcome::WriteFailed;
        report.message = "the content could not be written";
    }
    keep = keepsWhatWasWritten(report.outcome);
    return report;
}

SavedContent saveContent(const OutputFolder &folder, const StoredResponse &response, std::string_view url,
    const std::function<bool(std::uint64_t)> &keepGoing, const ContentLimits &limits)
{
    SavedContent saved;
    std::string name;
    UniqueFd fd = folder.createFile(contentFileName(url), name);
    if (!fd.isValid()) {
        saved.report.outcome = ContentOutcome::WriteFailed;
        saved.report.message = "no file could be made for it in the folder";
        return saved;
    }
    bool keep = false;
    saved.report = writeContentToFile(std::move(fd), response, keep, keepGoing, limits);
    if (!keep) {
        folder.removeFile(name);
        return saved;
    }
    // Never passed off as complete: the name says it too.
    if (!saved.report.isWhole())
        folder.renameFile(name, contentFileName(url, ".partial"));
    saved.saved = true;
    saved.fileName = name;
    return saved;
}

} // namespace quillet::urlcache
