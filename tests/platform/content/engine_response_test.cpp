// The stored responses of each engine's entries, found through the store by
// the file and address a listing shows, over homes written in the engines'
// formats: bodies decoded byte for byte, ranges with their holes, and
// entries whose files changed or lie outside a source.

#include <chromium_fixture.h>
#include <content_encoders.h>
#include <firefox_home.h>
#include <temp_home.h>
#include <temp_tree.h>
#include <webkit_home.h>

#include <urlcache/content/content_sinks.h>
#include <urlcache/content/content_writer.h>
#include <urlcache/content/output_folder.h>
#include <urlcache/content/saved_content.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/store/stored_content.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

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

namespace {

// The address space this process takes now, in bytes.
rlim_t addressSpaceInUse()
{
    unsigned long pages = 0;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// The child's part of inBoundedChild: never returns.
[[noreturn]] void runBounded(rlim_t room, const std::function<std::string()> &check)
{
    const rlim_t bound = addressSpaceInUse() + room;
    const rlimit limit { bound, bound };
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(2);
    const std::string problem = check();
    std::fputs(problem.c_str(), stderr);
    std::_Exit(problem.empty() ? 0 : 1);
}

// Runs `check` in a child process that may take only `room` more address
// space than it starts with: a head read whole, or copied, would not fit.
// `check` gives what went wrong, empty when nothing did; what the child
// writes to stderr must match `saying`.
void inBoundedChild(rlim_t room, const std::function<std::string()> &check, const std::string &saying)
{
    EXPECT_EXIT(runBounded(room, check), ::testing::ExitedWithCode(0), saying);
}

// A home holding one entry of `url` whose head carries `filler` bytes more,
// in the format of `engine`; its root.
std::string homeWithHugeHead(TempTree &tree, const std::string &engine, const std::string &url, std::size_t filler)
{
    const std::string value(filler, 'h');
    if (engine == "Chromium") {
        ChromiumProfileFixture chromium(tree.path(".config"), tree.path(".cache"));
        chromium.addCacheEntry({ "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url, "body",
            { "HTTP/1.1 200 OK", "X-Filler: " + value }, kFixtureTime1601, {} });
    } else if (engine == "Firefox") {
        quillet::firefoxwriter::writeProfilesIni(
            tree.path(".config/mozilla/firefox"), { { "default-esr", FirefoxHome::kProfile, true } });
        const std::string profile = std::string(".config/mozilla/firefox/") + FirefoxHome::kProfile;
        tree.write(profile + "/.parentlock", "");
        quillet::firefoxwriter::Cache2EntryContent content;
        content.key = "a,:" + url;
        content.data = "body";
        content.elements = { { "response-head",
            quillet::firefoxwriter::responseHead("HTTP/1.1 200 OK", { "X-Filler: " + value }) } };
        tree.write(std::string(".cache/mozilla/firefox/") + FirefoxHome::kProfile + "/cache2/entries/"
                + quillet::firefoxwriter::cache2FileName(content.key),
            quillet::firefoxwriter::cache2FileBytes(content));
    } else {
        quillet::webkitwriter::CachedResponse record = response(url, 4);
        record.headers.emplace_back("X-Filler", value);
        quillet::webkitwriter::NetworkCacheWriter(tree.path(".cache/epiphany/WebKitCache")).write(record);
        tree.write(".local/share/epiphany/.keep", "");
    }
    return tree.root();
}

} // namespace

// A response head over the cap (forged, or damaged) is never read whole:
// its entry is still listed, and its content is refused with a reason, in
// a process with far too little memory for a head of that size. Firefox
// metadata over its own cap is not read at all: that entry is left out,
// and the log says so.
TEST(EngineResponses, HeadsOverTheCapAreNeverReadWhole)
{
    const std::string url = kSite + "/huge.js";
    const std::size_t overTheCap = kMaxResponseHeadSize + 1024;
    const std::size_t farOver = std::size_t { 96 } << 20;
    struct Case {
        const char *engine;
        std::size_t filler;
        bool listed;
    };
    const Case cases[] = {
        { "Chromium", overTheCap, true },
        { "Chromium", farOver, true },
        { "Firefox", overTheCap, true },
        { "Firefox", std::size_t { 12 } << 20, true },
        { "Firefox", farOver, false },
        { "WebKit", overTheCap, true },
        { "WebKit", farOver, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.engine) + ", a head of " + std::to_string(c.filler) + " bytes more");
        TempTree tree;
        const std::string home = homeWithHugeHead(tree, c.engine, url, c.filler);
        inBoundedChild(
            rlim_t { 64 } << 20,
            [&]() -> std::string {
                HomeStore store = storeOf(home);
                const auto files = listed(store);
                if (!c.listed)
                    return files.count(url) == 0 ? std::string() : std::string("the entry is listed");
                if (files.count(url) == 0)
                    return "the entry is not listed";
                StoredResponseResult opened = openStoredResponse(store, files.at(url), url);
                if (opened)
                    return "the content was opened";
                if (opened.failure().kind != StoredResponseError::Unreadable
                    || opened.failure().message.find("larger than 256 KiB") == std::string::npos)
                    return "refused for another reason: " + opened.failure().message;
                return {};
            },
            c.listed ? "" : "left out .*: its metadata \\(with the response head\\) is larger than 16 MiB");
    }
}
