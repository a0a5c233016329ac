// The stored responses of each engine's entries, found through the store by
// the file and address a listing shows, over homes written in the engines'
// formats: bodies decoded byte for byte, ranges with their holes, and
// entries whose files changed or lie outside a source.

#include "chromium_fixture.h"
#include "content_encoders.h"
#include "firefox_home.h"
#include "temp_home.h"
#include "webkit_home.h"

#include <urlcache/content/content_sinks.h>
#include <urlcache/content/content_writer.h>
#include <urlcache/content/output_folder.h>
#include <urlcache/content/saved_content.h>
#include <urlcache/store/stored_content.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace quillet::urlcache;
using namespace quillet::test_support;

namespace {

std::string sampleScript()
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "function f" + std::to_string(i) + "() { return " + std::to_string(i * 7) + "; }\n";
    return text;
}

// The entries of a home as its store lists them: address -> file.
std::map<std::string, std::string> listed(UrlCacheStore &store)
{
    std::map<std::string, std::string> files;
    for (const auto &source : store.sources()) {
        std::unique_ptr<EntryCursor> cursor = source->openCursor();
        CacheEntry entry;
        while (cursor && cursor->next(entry))
            files[entry.url] = entry.localFileName;
    }
    return files;
}

struct Extracted {
    StoredResponseError error = StoredResponseError::NotHere;
    bool opened = false;
    std::string head;
    ContentReport report;
    std::string content;
};

Extracted extract(UrlCacheStore &store, const std::string &file, const std::string &url)
{
    Extracted out;
    StoredResponseResult response = openStoredResponse(store, file, url);
    if (!response) {
        out.error = response.failure().kind;
        return out;
    }
    out.opened = true;
    out.head = response->head;
    MemoryContentSink sink(std::uint64_t { 16 } * 1024 * 1024);
    out.report = writeContent(*response, sink);
    out.content = sink.bytes();
    return out;
}

HomeStore storeOf(const std::string &home)
{
    return HomeStore(HomeContext(HomePaths::forHome(home), ::geteuid()));
}

const std::string kSite = "http://127.0.0.1:8080";

} // namespace

TEST(EngineResponses, ChromiumBodiesAndRanges)
{
    TempHome home;
    ChromiumProfileFixture profile(home.path() + "/.config", home.path() + "/.cache");
    const std::string script = sampleScript();
    const auto key = [](const std::string &url) { return "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url; };
    profile.addCacheEntry({ key(kSite + "/app.js"), gzipEncoded(script),
        { "HTTP/1.1 200 OK", "Content-Encoding: gzip", "Content-Type: text/javascript" }, kFixtureTime1601, {} });
    profile.addCacheEntry({ key(kSite + "/style.css"), brotliEncoded(script),
        { "HTTP/1.1 200 OK", "Content-Encoding: br" }, kFixtureTime1601, {} });
    profile.addCacheEntry({ key(kSite + "/data.json"), zstdEncoded(script),
        { "HTTP/1.1 200 OK", "Content-Encoding: zstd" }, kFixtureTime1601, {} });
    profile.addCacheEntry(
        { key(kSite + "/video.webm"), "", { "HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-99/1000" },
            kFixtureTime1601, { { 500, "later" }, { 0, "start" } } });
    // Every byte fetched in three ranges, kept under the first range's head
    // with the resource's length as the browser writes it.
    profile.addCacheEntry({ key(kSite + "/big.bin"), "",
        { "HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-4/15", "Content-Length: 15" }, kFixtureTime1601,
        { { 10, "klmno" }, { 0, "abcde" }, { 5, "fghij" } } });

    HomeStore store = storeOf(home.path());
    const auto files = listed(store);
    for (const char *path : { "/app.js", "/style.css", "/data.json" }) {
        const Extracted got = extract(store, files.at(kSite + path), kSite + path);
        ASSERT_TRUE(got.opened) << path;
        EXPECT_EQ(got.report.outcome, ContentOutcome::Complete) << path << ": " << got.report.message;
        EXPECT_EQ(got.content, script) << path;
    }
    const Extracted video = extract(store, files.at(kSite + "/video.webm"), kSite + "/video.webm");
    ASSERT_TRUE(video.opened);
    EXPECT_EQ(video.report.outcome, ContentOutcome::Partial);
    EXPECT_EQ(video.report.ranges, (std::vector<BodyPiece> { { 0, 0, 5 }, { 500, 500, 5 } }));
    EXPECT_EQ(video.content.substr(0, 5), "start");
    EXPECT_EQ(video.content.substr(500), "later");
    EXPECT_NE(video.report.message.find("of 1000"), std::string::npos) << video.report.message;

    const Extracted big = extract(store, files.at(kSite + "/big.bin"), kSite + "/big.bin");
    ASSERT_TRUE(big.opened);
    EXPECT_EQ(big.report.outcome, ContentOutcome::Complete) << big.report.message;
    EXPECT_EQ(big.content, "abcdefghijklmno");
    // Saved under its own name: the ".partial" name is for content with bytes missing.
    auto folder = OutputFolder::open(home.path() + "/saved", ::geteuid());
    ASSERT_TRUE(folder);
    for (const char *path : { "/big.bin", "/video.webm" }) {
        StoredResponseResult response = openStoredResponse(store, files.at(kSite + path), kSite + path);
        ASSERT_TRUE(response) << path;
        const SavedContent saved = saveContent(*folder, *response, kSite + path);
        EXPECT_TRUE(saved.saved) << path;
        EXPECT_EQ(saved.fileName, path == std::string("/big.bin") ? "big.bin" : "video.partial.webm");
    }
}

TEST(EngineResponses, FirefoxBodiesBeforeTheirMetadata)
{
    FirefoxHome home;
    const std::string script = sampleScript();
    const auto add = [&](const std::string &path, const std::string &encoding, std::string data,
                         std::vector<std::pair<std::string, std::string>> more = {}) {
        quillet::firefoxwriter::Cache2EntryContent content;
        content.key = "a,:" + kSite + path;
        content.data = std::move(data);
        std::vector<std::string> headers = { "Content-Type: text/javascript" };
        if (!encoding.empty())
            headers.push_back("Content-Encoding: " + encoding);
        content.elements = { { "response-head", quillet::firefoxwriter::responseHead("HTTP/1.1 200 OK", headers) } };
        content.elements.insert(content.elements.end(), more.begin(), more.end());
        return home.addCacheEntry(content);
    };
    add("/app.js", "gzip", gzipEncoded(script));
    add("/big.js", "br", brotliEncoded(script + script + script));
    // Compiled script kept after the body is not part of it.
    add("/alt.js", "", script + "COMPILED", { { "alt-data", "1;" + std::to_string(script.size()) + ",javascript" } });

    HomeStore store = storeOf(home.home());
    const auto files = listed(store);
    ASSERT_EQ(files.size(), 3u);
    for (const auto &[path, expected] : std::map<std::string, std::string> {
             { "/app.js", script }, { "/big.js", script + script + script }, { "/alt.js", script } }) {
        const Extracted got = extract(store, files.at(kSite + path), kSite + path);
        ASSERT_TRUE(got.opened) << path;
        EXPECT_EQ(got.report.outcome, ContentOutcome::Complete) << path << ": " << got.report.message;
        EXPECT_EQ(got.content, expected) << path;
        EXPECT_TRUE(got.head.starts_with("HTTP/1.1 200 OK")) << got.head;
    }
}

TEST(EngineResponses, WebKitInlineBodiesAndBlobs)
{
    WebKitHome home;
    const std::string script = sampleScript(); // over 16 KiB: kept in a blob
    quillet::webkitwriter::CachedResponse small = response(kSite + "/small.txt", 10);
    small.headers.emplace_back("Content-Encoding", "gzip"); // WebKit keeps the body decoded
    const std::string smallRecord = home.cache().write(small);
    quillet::webkitwriter::CachedResponse large = response(kSite + "/app.js", 0);
    large.body = script;
    home.cache().write(large);
    home.tree().write(".local/share/epiphany/.keep", "");

    HomeStore store = storeOf(home.root());
    const auto files = listed(store);
    ASSERT_EQ(files.count(kSite + "/small.txt"), 1u);
    const Extracted got = extract(store, files.at(kSite + "/small.txt"), kSite + "/small.txt");
    ASSERT_TRUE(got.opened);
    EXPECT_EQ(got.report.outcome, ContentOutcome::Complete) << got.report.message;
    EXPECT_EQ(got.content, std::string(10, 'b'));
    EXPECT_TRUE(got.head.starts_with("HTTP/1.1 200 OK")) << got.head;

    const Extracted blob = extract(store, files.at(kSite + "/app.js"), kSite + "/app.js");
    ASSERT_TRUE(blob.opened);
    EXPECT_EQ(blob.content, script);

    // A blob that does not match its record is not passed off as the body.
    const std::string blobPath = files.at(kSite + "/app.js") + "-blob";
    ::unlink(blobPath.c_str());
    std::ofstream(blobPath) << "short";
    EXPECT_EQ(extract(store, files.at(kSite + "/app.js"), kSite + "/app.js").error, StoredResponseError::Unreadable);
}

TEST(EngineResponses, OnlyEntriesOfTheStoreAreOpened)
{
    TempHome home;
    ChromiumProfileFixture profile(home.path() + "/.config", home.path() + "/.cache");
    const std::string url = kSite + "/a.js";
    const std::string file = profile.addCacheEntry(
        { "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url, "x", { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} });
    HomeStore store = storeOf(home.path());
    struct Case {
        const char *name;
        std::string file;
        std::string url;
        StoredResponseError error;
    };
    const Case cases[] = {
        { "another address", file, kSite + "/b.js", StoredResponseError::Unreadable },
        { "outside every source", home.path() + "/elsewhere_0", url, StoredResponseError::NoContent },
        { "a path that climbs out", profile.cacheDir() + "/../" + file.substr(file.rfind('/') + 1), url,
            StoredResponseError::NoContent },
        { "a cookie", file, "Cookie:user@127.0.0.1/", StoredResponseError::NoContent },
        { "a visited address", file, "Visited: user@" + url, StoredResponseError::NoContent },
    };
    for (const Case &c : cases) {
        const Extracted got = extract(store, c.file, c.url);
        EXPECT_FALSE(got.opened) << c.name;
        EXPECT_EQ(got.error, c.error) << c.name;
    }
    // A link in place of the entry file is not followed.
    const std::string target = home.path() + "/target_0";
    ASSERT_EQ(::rename(file.c_str(), target.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
    EXPECT_EQ(extract(store, file, url).error, StoredResponseError::Unreadable);
}
