#pragma once
// --extract and --headers: the stored response of each listed cached entry,
// found through the store that listed it. The decoded body is saved into
// the extraction folder under a name derived from its address (never
// outside the folder, never over another file); content that is only part
// of the resource is saved under a ".partial" name and said to be partial.

#include "control_listing.h"

#include <urlcache/content/content_writer.h>
#include <urlcache/content/output_folder.h>
#include <urlcache/store/url_cache_store.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillet::cli {

// What became of one entry.
struct ContentResult {
    bool hasContent = false; // false for cookies, visited addresses and the like
    std::string problem; // why the stored response could not be read; empty when it was
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> headers; // as stored
    bool saved = false;
    std::string fileName; // inside the folder, when saved
    std::optional<urlcache::ContentReport> report; // when the content was written
};

class ContentExtraction {
public:
    // `folder` is where content goes (none: only the heads are read).
    ContentExtraction(urlcache::UrlCacheStore &store, std::optional<urlcache::OutputFolder> folder);

    ContentResult handle(const ObservedEntry &entry);

    // Asked between pieces of the writing; true stops it, and the entry in
    // progress leaves no file.
    void stopWhen(std::function<bool()> stop) { m_stop = std::move(stop); }

    int saved() const { return m_saved; }
    int partial() const { return m_partial; }
    int failed() const { return m_failed; }
    int stopped() const { return m_stopped; }

private:
    void save(const urlcache::StoredResponse &response, const std::string &url, ContentResult &result);

    urlcache::UrlCacheStore &m_store;
    std::optional<urlcache::OutputFolder> m_folder;
    int m_saved = 0;
    int m_partial = 0;
    int m_failed = 0;
    int m_stopped = 0; // entries whose writing was stopped part-way
    std::function<bool()> m_stop;
};

// The JSON members for a row (",\"status\":...,\"headers\":[...],\"content\":{...}"),
// with the headers only when asked.
std::string contentJson(const ContentResult &result, bool withHeaders, bool withContent);

// Lines for the text output: the head indented, then what was saved.
std::string contentText(const std::string &url, const ContentResult &result, bool withHeaders);

} // namespace quillet::cli
