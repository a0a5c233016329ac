/*
 * Reads the stored response behind each listed cache entry, optionally saves its content into a
 * folder, and renders the outcome as JSON or terminal text. handle opens the response and copies
 * its head, then passes it to save if a folder was given; both fill one ContentResult and update
 * the running counters. contentJson and contentText only read that result, so they can be called
 * after handle in any order and touch no store.
 */
#include "content_extraction.h"

#include "escaping.h"

#include <urlcache/content/saved_content.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/store/stored_content.h>

namespace quillet::cli {

ContentExtraction::ContentExtraction(urlcache::UrlCacheStore &store, std::optional<urlcache::OutputFolder> folder)
    : m_store(store)
    , m_folder(std::move(folder))
{
}

// An entry without content returns an untouched result and changes no counter, so it is not taken
// for a failure. An entry that cannot be opened counts as failed and never reaches save.
ContentResult ContentExtraction::handle(const ObservedEntry &observed)
{
    ContentResult result;
    const urlcache::CacheEntry &entry = observed.entry;
    urlcache::StoredResponseResult response = urlcache::openStoredResponse(m_store, entry.localFileName, entry.url);
    if (!response) {
        if (response.failure().kind == urlcache::StoredResponseError::NoContent)
            return result;
        result.hasContent = true;
        // The fallback text keeps problem non-empty for every unreadable response; contentText
        // relies on that to tell such an entry from a readable one.
        result.problem
            = response.failure().message.empty() ? "the stored response cannot be read" : response.failure().message;
        ++m_failed;
        return result;
    }
    result.hasContent = true;
    const urlcache::HttpResponseHead head(response->head);
    result.statusLine.assign(head.statusLine());
    // Kept as a list of pairs, so a header name that occurs twice keeps both values.
    for (std::size_t i = 0; i < head.headerCount(); ++i)
        result.headers.emplace_back(head.headerName(i), head.headerValue(i));
    if (m_folder)
        save(*response, entry.url, result);
    return result;
}

// Needs m_folder to be set, which handle checks before the call. Each call raises exactly one of
// m_stopped, m_saved and m_failed; m_partial counts a subset of the saved ones.
void ContentExtraction::save(const urlcache::StoredResponse &response, const std::string &url, ContentResult &result)
{
    // The callback answers false once m_stop reports a stop; with no m_stop set it answers true
    // each time.
    urlcache::SavedContent saved
        = urlcache::saveContent(*m_folder, response, url, [this](std::uint64_t) { return !m_stop || !m_stop(); });
    // Tested before the saved flag, so a cancelled entry is counted as stopped and its result
    // stays unsaved.
    if (saved.report.outcome == urlcache::ContentOutcome::Cancelled) {
        ++m_stopped;
    } else if (saved.saved) {
        ++m_saved;
        m_partial += saved.report.isWhole() ? 0 : 1;
        result.saved = true;
        result.fileName = std::move(saved.fileName);
    } else {
        ++m_failed;
    }
    // Moved last, because the branches above still read the report.
    result.report = std::move(saved.report);
}

// Returns a fragment that starts with a comma, to be added to an object that already has a member;
// without content it is empty and the object stays valid.
std::string contentJson(const ContentResult &result, bool withHeaders, bool withContent)
{
    std::string out;
    if (!result.hasContent)
        return out;
    if (withHeaders) {
        out += ",\"status\":";
        appendJsonString(out, result.statusLine);
        out += ",\"headers\":[";
        // Headers become an array of [name, value] arrays, since an object could not hold a
        // repeated name reliably.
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
                // Written as start and exclusive end: offset 100 with length 50 gives [100,150].
                const urlcache::BodyPiece &range = result.report->ranges[i];
                out += (i == 0 ? "[" : ",[") + std::to_string(range.resourceOffset) + ','
                    + std::to_string(range.resourceOffset + range.length) + ']';
            }
            out += "],\"message\":";
            appendJsonString(out, result.report->message.empty() ? result.problem : result.report->message);
        } else {
            // Without a report the same five keys are written with fixed values, so a reader finds
            // one shape in both cases.
            out += "\"outcome\":\"unreadable\",\"file\":null,\"bytes\":0,\"ranges\":[],\"message\":";
            appendJsonString(out, result.problem);
        }
        out += '}';
    }
    return out;
}

std::string contentText(const std::string &url, const ContentResult &result, bool withHeaders)
{
    // Every part comes from the home's files: none reaches a terminal raw.
    std::string out = forTerminal(url) + '\n';
    // A problem means the head was never read, so there is no status line or header to show.
    if (withHeaders && result.problem.empty()) {
        out += "    " + forTerminal(result.statusLine) + '\n';
        for (const auto &[name, value] : result.headers)
            out += "    " + forTerminal(name) + ": " + forTerminal(value) + '\n';
    }
    // A report takes precedence; the problem text is shown only when no save was tried.
    if (result.report) {
        out += result.saved
            ? "    saved as " + forTerminal(result.fileName) + " ("
                + urlcache::contentOutcomeName(result.report->outcome) + ")"
            : std::string("    not saved (") + urlcache::contentOutcomeName(result.report->outcome) + ")";
        if (!result.report->message.empty())
            out += ": " + forTerminal(result.report->message);
        out += '\n';
    } else if (!result.problem.empty()) {
        out += "    not read: " + forTerminal(result.problem) + '\n';
    }
    return out;
}

} // namespace quillet::cli
