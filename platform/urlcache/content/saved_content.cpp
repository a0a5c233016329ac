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
    std::string temporary;
    UniqueFd fd = folder.createWorkingFile(contentFileName(url), temporary);
    if (!fd.isValid()) {
        saved.report.outcome = ContentOutcome::WriteFailed;
        saved.report.message = "no file could be made for it in the folder";
        return saved;
    }
    bool keep = false;
    saved.report = writeContentToFile(std::move(fd), response, keep, keepGoing, limits);
    if (!keep) {
        folder.removeFile(temporary);
        return saved;
    }
    // Named only now that it is all written; what is not the whole resource
    // is never passed off as complete: its name says it too.
    std::string name = temporary;
    if (!folder.renameFile(name, contentFileName(url, saved.report.isWhole() ? "" : ".partial"))) {
        folder.removeFile(temporary);
        saved.report.outcome = ContentOutcome::WriteFailed;
        saved.report.message = "the written content could not be given a name in the folder";
        return saved;
    }
    saved.saved = true;
    saved.fileName = name;
    return saved;
}

} // namespace quillet::urlcache
