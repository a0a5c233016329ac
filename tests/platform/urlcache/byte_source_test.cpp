/*
 * Reads ranges of generated files through FileByteSource and compares them with the bytes the
 * fixture wrote. A source is opened by name relative to a folder descriptor and is handed two
 * 4096-byte buffers that the fixture owns. The tests cover ranges around those buffer lengths,
 * reads past the end, and names that must not open.
 */
#include <urlcache/kit/byte_source.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

using quillet::urlcache::FileByteSource;

namespace {

class FileByteSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.path().toStdString();
        // i * 7 alone repeats every 256 bytes. Adding i / 251 makes bytes 256 apart differ, so a
        // read from a wrong block offset shows up.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i * 7 + i / 251);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(folder + "/large", std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        std::ofstream(folder + "/small", std::ios::binary) << "tiny";
        ::mkfifo((folder + "/fifo").c_str(), 0600);
        ::mkdir((folder + "/dir").c_str(), 0700);
        ::symlink((folder + "/large").c_str(), (folder + "/link").c_str());
        folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    }
    // Also runs when SetUp stops at its assertion; folderFd is then still -1 and close merely
    // fails.
    void TearDown() override { ::close(folderFd); }

    QTemporaryDir m_dir;
    std::string folder;
    int folderFd = -1;
    std::vector<char> content = std::vector<char>(20000);
    std::vector<std::uint8_t> head = std::vector<std::uint8_t>(4096);
    std::vector<std::uint8_t> tail = std::vector<std::uint8_t>(4096);
};

TEST_F(FileByteSourceTest, ReadsTheSameBytesFromHeadTailAndMiddle)
{
    const FileByteSource file(folderFd, "large", head, tail);
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(file.size(), content.size());
    struct Range {
        std::uint64_t offset;
        std::size_t size;
    };
    // With 20000 bytes the last 4096 start at 15904. So 4000+96 ends exactly at the head's edge,
    // 4000+200 crosses it, 9000+500 lies between both, 15000+2000 crosses into the tail, and the
    // empty range at 20000 still succeeds.
    for (const Range range :
        { Range { 0, 24 }, Range { 4000, 96 }, Range { 4000, 200 }, Range { 9000, 500 }, Range { 15000, 2000 },
            Range { 16000, 4000 }, Range { 19976, 24 }, Range { 0, 20000 }, Range { 20000, 0 } }) {
        std::vector<std::uint8_t> out(range.size);
        ASSERT_TRUE(file.read(range.offset, out)) << range.offset << '+' << range.size;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), content.begin() + static_cast<std::ptrdiff_t>(range.offset),
            [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
            << range.offset << '+' << range.size;
    }
    // 19999 + 2 passes the end by one byte. ~0ULL + 2 wraps around to 1, so a bounds check on the
    // plain sum would accept it.
    std::vector<std::uint8_t> beyond(2);
    EXPECT_FALSE(file.read(19999, beyond));
    EXPECT_FALSE(file.read(~0ULL, beyond));
}

TEST_F(FileByteSourceTest, SmallFileIsReadWholeAndOnlyRegularFilesOpen)
{
    const FileByteSource small(folderFd, "small", head, tail);
    ASSERT_TRUE(small.isOpen());
    EXPECT_EQ(small.size(), 4u);
    EXPECT_GT(small.modifyTimeNs(), 0);
    // "link" points to "large", a regular file, so it is the symbolic link itself that is refused.
    // A plain read-only open of "fifo" would block until a writer came.
    for (const char *name : { "fifo", "dir", "link", "missing" })
        EXPECT_FALSE(FileByteSource(folderFd, name, head, tail).isOpen()) << name;
}

} // namespace
