#include "content_extraction.h"

#include "escaping.h"

#include <urlcache/content/content_sinks.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/store/stored_content.h>

namespace quillet::cli {

namespace {

using urlcache::ContentOutcome;

bool keepsWhatWasWritten(ContentOutcome outcome)
{
    return outcome == ContentOutcome::Complete || outcome == ContentOutcome::StoredAsIs
        || outcome == ContentOutcome::Partial || outcome == ContentOutcome::Damaged;
}

} // namespace

ContentExtraction::ContentExtraction(urlcache::UrlCacheStore &store, std::optional<urlcache::OutputFolder> folder)
    : m_store(store)
    , m_folder(std::move(folder))
{
}

ContentResult ContentExtraction::handle(const ObservedEntry &observed)
{
    ContentResult result;
    const urlcache::CacheEntry &entry = observed.entry;
    urlcache::StoredResponseResult response = urlcache::openStoredResponse(m_store, entry.localFileName, entry.url);
    if (!response) {
        if (response.failure().kind == urlcache::StoredResponseError::NoContent)
            return result;
        result.hasContent = true;
        result.problem = response.failure().message.empty() ? "the stored response cannot be read"
                                                            : response.failure().message;
        ++m_failed;
        return result;
    }
    result.hasContent = true;
    const urlcache::HttpResponseHead head(response->head);
    result.statusLine.assign(head.statusLine());
    for (std::size_t i = 0; i < head.headerCount(); ++i)
        result.headers.emplace_back(head.headerName(i), head.headerValue(i));
    if (m_folder)
        save(*response, entry.url, result);
    return result;
}

void ContentExtraction::save(const urlcache::StoredResponse &response, const std::string &url, ContentResult &result)
{
    std::string name;
    urlcache::UniqueFd fd = m_folder->createFile(urlcache::contentFileName(url), name);
    if (!fd.isValid()) {
        result.problem = "no file could be made for it in the folder";
        ++m_failed;
        return;
    }
    urlcache::FileContentSink sink(std::move(fd));
    urlcache::ContentReport report = urlcache::writeContent(response, sink);
    const std::uint64_t length = report.ranges.empty() ? 0 : report.ranges.back().resourceOffset + report.ranges.back().length;
    const bool finished = sink.finish(report.outcome == ContentOutcome::Partial ? std::max(length, report.written) : report.written);
    if (!finished && keepsWhatWasWritten(report.outcome)) {
        report.outcome = ContentOutcome::WriteFailed;
        report.message = "the content could not be written";
    }
    if (!keepsWhatWasWritten(report.outcome)) {
        // Nothing is left that could pass for the content.
        m_folder->removeFile(name);
        ++m_failed;
    } else {
        if (!report.isWhole()) {
            // Never passed off as complete: the name says it too.
            m_folder->renameFile(name, urlcache::contentFileName(url, ".partial"));
            ++m_partial;
        }
        ++m_saved;
        result.saved = true;
        result.fileName = name;
    }
    result.report = std::move(report);
}

std::string contentJson(const ContentResult &result, bool withHeaders, bool withContent)
{
    std::string out;
    if (!result.hasContent)
        return out;
    if (withHeaders) {
        out += ",\"status\":";
        appendJsonString(out, result.statusLine);
        out += ",\"headers\":[";
        for (std::size_t i = 0; i < result.headers.size(); ++i) {
            out += i == 0 ? "[" : ",[";
            appendJsonString(out, result.headers[i].first);
            out += ',';
            appendJsonString(out, result.headers[i].second);
            out += ']';
        }
        out += ']';
    }
    if (withContent) {
        out += ",\"content\":{";
        if (result.report) {
            out += "\"outcome\":";
            appendJsonString(out, std::string(urlcache::contentOutcomeName(result.report->outcome)));
            out += ",\"file\":";
            if (result.saved)
                appendJsonString(out, result.fileName);
            else
                out += "null";
            out += ",\"bytes\":" + std::to_string(result.report->written);
            out += ",\"ranges\":[";
            for (std::size_t i = 0; i < result.report->ranges.size(); ++i) {
                const urlcache::BodyPiece &range = result.report->ranges[i];
                out += (i == 0 ? "[" : ",[") + std::to_string(range.resourceOffset) + ','
                    + std::to_string(range.resourceOffset + range.length) + ']';
            }
            out += "],\"message\":";
            appendJsonString(out, result.report->message.empty() ? result.problem : result.report->message);
        } else {
            out += "\"outcome\":\"unreadable\",\"file\":null,\"bytes\":0,\"ranges\":[],\"message\":";
            appendJsonString(out, result.problem);
        }
        out += '}';
    }
    return out;
}

std::string contentText(const std::string &url, const ContentResult &result, bool withHeaders)
{
    std::string out = url + '\n';
    if (withHeaders && result.problem.empty()) {
        out += "    " + result.statusLine + '\n';
        for (const auto &[name, value] : result.headers)
            out += "    " + name + ": " + value + '\n';
    }
    if (result.report) {
        out += result.saved ? "    saved as " + result.fileName + " (" + urlcache::contentOutcomeName(result.report->outcome) + ")"
                            : std::string("    not saved (") + urlcache::contentOutcomeName(result.report->outcome) + ")";
        if (!result.report->message.empty())
            out += ": " + result.report->message;
        out += '\n';
    } else if (!result.problem.empty()) {
        out += "    not read: " + result.problem + '\n';
    }
    return out;
}

} // namespace quillet::cli
