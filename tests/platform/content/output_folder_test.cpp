// Saving content into a folder: names from addresses that cannot leave the
// folder or hide, and files that never replace one another.

#include <file_size_limit.h>
#include <temp_tree.h>

#include <urlcache/content/output_folder.h>
#include <urlcache/content/saved_content.h>
#include <urlcache/kit/byte_source.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

using namespace quillet::urlcache;
using namespace quillet::test_support;

TEST(OutputFolder, NamesFromAddressesStayPlainNames)
{
    const std::string longName(400, 'x');
    struct Case {
        std::string url;
        std::string name;
    };
    const Case cases[] = {
        { "http://127.0.0.1/img/logo.png", "logo.png" },
        { "http://127.0.0.1/app.js?v=3#top", "app.js" },
        { "http://127.0.0.1/", "127.0.0.1" },
        { "http://127.0.0.1:8080", "127.0.0.1_8080" },
        { "http://127.0.0.1/..", "_." },
        { "http://127.0.0.1/.hidden", "_hidden" },
        { "http://127.0.0.1/a%2F..%2Fb", "a%2F..%2Fb" },
        { "http://127.0.0.1/back\\slash", "back_slash" },
        { std::string("http://127.0.0.1/nul\0byte", 25), "nul_byte" },
        { "http://127.0.0.1/line\nbreak", "line_break" },
        { "", "content" },
        // Characters that change how a name reads without being seen go.
        { "http://127.0.0.1/invoice\xe2\x80\xae"
          "gpj.exe",
            "invoicegpj.exe" },
        { "http://127.0.0.1/a\xe2\x80\x8b"
          "b\xef\xbb\xbf\xe2\x81\xa6"
          "c\xd8\x9c.txt",
            "abc.txt" },
        { "http://127.0.0.1/\xe2\x80\x8b.bashrc", "_bashrc" },
        // A stem of bytes that are no whole character is cut to nothing: never a hidden file.
        { "http://127.0.0.1/" + std::string(200, '\x80') + ".bashrc", "content.bashrc" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(contentFileName(c.url), c.name) << c.url;
    const std::string cut = contentFileName("http://127.0.0.1/" + longName + ".html");
    EXPECT_EQ(cut, std::string(120, 'x') + ".html");
    // A character is never split when a long name is cut.
    const std::string wide = contentFileName("http://127.0.0.1/" + std::string(119, 'x') + "\xc3\xa9\xc3\xa9");
    EXPECT_EQ(wide, std::string(119, 'x'));
    EXPECT_EQ(contentFileName("http://127.0.0.1/video.webm", ".partial"), "video.partial.webm");
}

TEST(OutputFolder, FilesNeverReplaceEachOtherOrFollowLinks)
{
    TempTree tree;
    const std::string dir = tree.path("out/nested");
    Result<OutputFolder, OutputFolderError> folder = OutputFolder::open(dir, ::geteuid());
    ASSERT_TRUE(folder);
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string chosen;
        UniqueFd fd = folder->createFile("index.html", chosen);
        ASSERT_TRUE(fd.isValid());
        names.insert(chosen);
    }
    EXPECT_EQ(names, (std::set<std::string> { "index.html", "index (2).html", "index (3).html" }));
    // The name of content that did not stay (cancelled, a bomb) goes to the next of that name.
    std::string chosen;
    folder->removeFile("index (3).html");
    EXPECT_TRUE(folder->createFile("index.html", chosen).isValid());
    EXPECT_EQ(chosen, "index (3).html");

    // A link planted under the next name is skipped, not written through.
    const std::string outside = tree.path("outside");
    ASSERT_EQ(::symlink(outside.c_str(), (dir + "/page").c_str()), 0);
    EXPECT_TRUE(folder->createFile("page", chosen).isValid());
    EXPECT_EQ(chosen, "page (2)");
    struct stat st { };
    EXPECT_NE(::lstat(outside.c_str(), &st), 0) << "nothing was made outside the folder";

    for (const char *bad : { "", ".", "..", "a/b" })
        EXPECT_FALSE(folder->createFile(bad, chosen).isValid()) << bad;

    std::string renamed = "index.html";
    EXPECT_TRUE(folder->renameFile(renamed, "page"));
    EXPECT_EQ(renamed, "page (3)");

    tree.write("file", "x");
    EXPECT_FALSE(OutputFolder::open(tree.path("file"), ::geteuid()));
}

// A link on the way to the output folder is followed only when the caller
// made it, in a folder no one else can change: root saving into a user's
// folder never writes where that user's link points.
TEST(OutputFolder, LinksOnTheWayAreFollowedOnlyWhenNoOtherUserCouldHavePlantedThem)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char *name;
        mode_t folderMode; // of the folder holding the link
        bool anotherUsersLink; // the link and its folder belong to another user
        bool followed;
    };
    const Case cases[] = {
        { "the caller's link in the caller's folder", 0755, false, true },
        { "a link in a folder anyone can write", 0777, false, false },
        { "a link in a folder its group can write", 0775, false, false },
        { "the caller's link in a sticky folder anyone can write", 01777, false, true },
        { "another user's link in that user's folder", 0755, true, false },
    };
    for (const Case &c : cases) {
        TempTree tree;
        tree.write("target/keep", "x");
        tree.write("links/.keep", "x");
        const std::string link = tree.path("links/out");
        ASSERT_EQ(::symlink(tree.path("target").c_str(), link.c_str()), 0);
        ASSERT_EQ(::chmod(tree.path("links").c_str(), c.folderMode), 0);
        uid_t caller = ::geteuid();
        if (c.anotherUsersLink) {
            // As root the link is given away; otherwise the caller is someone else.
            if (root) {
                ASSERT_EQ(::lchown(link.c_str(), 1234, 1234), 0);
                ASSERT_EQ(::chown(tree.path("links").c_str(), 1234, 1234), 0);
            } else {
                caller = ::geteuid() + 1;
            }
        }
        const Result<OutputFolder, OutputFolderError> folder = OutputFolder::open(link + "/nested", caller);
        EXPECT_EQ(static_cast<bool>(folder), c.followed) << c.name;
        struct stat st { };
        EXPECT_EQ(::stat(tree.path("target/nested").c_str(), &st) == 0, c.followed)
            << c.name << ": nothing is made behind a refused link";
        if (!c.followed) {
            EXPECT_EQ(folder.failure().kind, OutputFolderError::LinkRefused) << c.name;
            EXPECT_NE(folder.failure().message.find(link), std::string::npos) << c.name;
        }
    }
}

namespace {

// Every name in `dir` but "." and "..", hidden ones too.
std::set<std::string> namesIn(const std::string &dir)
{
    std::set<std::string> names;
    DIR *stream = ::opendir(dir.c_str());
    if (stream == nullptr)
        return names;
    while (const dirent *entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(stream);
    return names;
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

// Content is named only once it is all written: a write that fails or is
// stopped part-way leaves no file, neither under its name nor a working one.
TEST(OutputFolder, SavedContentIsNamedOnlyWhenWrittenToItsEnd)
{
    const std::string body(std::size_t { 1 } << 20, 'x');
    struct Case {
        const char *name;
        rlim_t fileSizeLimit; // 0: none
        int piecesBeforeCancel; // -1: never cancelled
        std::set<std::string> files;
    };
    const Case cases[] = {
        { "written to its end", 0, -1, { "page.html", "page (2).html" } },
        { "a write that fails part-way", 100000, -1, { "page.html" } },
        { "cancelled part-way", 0, 3, { "page.html" } },
    };
    for (const Case &c : cases) {
        TempTree tree;
        tree.write("out/page.html", "there before");
        auto folder = OutputFolder::open(tree.path("out"), ::geteuid());
        ASSERT_TRUE(folder) << c.name;
        StoredResponse response;
        response.head = "HTTP/1.1 200 OK\r\n";
        response.bodyFile = std::make_unique<MemoryByteSource>(
            std::span(reinterpret_cast<const std::uint8_t *>(body.data()), body.size()));
        response.pieces.push_back({ 0, 0, body.size() });
        int pieces = 0;
        const auto keepGoing
            = [&](std::uint64_t) { return c.piecesBeforeCancel < 0 || pieces++ < c.piecesBeforeCancel; };
        SavedContent saved;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit > 0)
                limit.emplace(c.fileSizeLimit);
            saved = saveContent(*folder, response, "http://127.0.0.1/page.html", keepGoing);
        }
        EXPECT_EQ(namesIn(tree.path("out")), c.files) << c.name;
        EXPECT_EQ(fileText(tree.path("out/page.html")), "there before") << c.name;
        EXPECT_EQ(saved.saved, c.files.size() == 2) << c.name;
        if (saved.saved) {
            EXPECT_EQ(saved.fileName, "page (2).html");
            EXPECT_EQ(fileText(tree.path("out/page (2).html")), body);
        }
    }
}
