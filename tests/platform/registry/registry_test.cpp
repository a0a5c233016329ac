// The registry stand-in over real hive files in a temporary folder.

#include <registry/hive.h>
#include <registry/registry.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using namespace plat;

// Gives each test a fresh folder with a registry over it, holding one key with a text and a number
// value. GoogleTest builds a new fixture object per test, so handles, recorded rights and file
// permissions changed in one test do not reach the next.
class RegistryTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps GoogleTest from running the test body, so the tests may rely on
    // the key and both values being present.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        HKEY key = 0;
        ASSERT_EQ(m_registry.RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", &key), 0);
        const char text[] = "hello";
        // sizeof counts the closing NUL, so six bytes are stored for hello. The query tests depend
        // on this: they expect a size of 6 and read the data back as a C string.
        ASSERT_EQ(
            m_registry.RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text), 0);
        // The bytes go in as they stand. Read as a little-endian number they are 5 + 1 * 256 =
        // 261; the query test looks at the size and the first byte.
        const BYTE number[] = { 5, 1, 0, 0 };
        ASSERT_EQ(m_registry.RegSetValueExA(key, "Count", 0, REG_DWORD, number, sizeof number), 0);
        // The handle must be given back here, because the first test expects no open keys at its
        // end.
        ASSERT_EQ(m_registry.RegCloseKey(key), 0);
    }

    QString hiveFile() const { return m_folder.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.reg")); }

    // Declared before the registry, whose initializer takes its path. Members are destroyed in
    // reverse order, so the folder also outlives the registry that works in it.
    QTemporaryDir m_folder;
    Registry m_registry { m_folder.path() };
};

// Key names match without regard to case and by whole parts, so SOFTWARE\Vend is not found
// although SOFTWARE\Vendor exists. A key that has no values of its own still opens if a key lies
// beneath it. One trailing backslash is tolerated, a leading one is a bad path.
TEST_F(RegistryTest, OpenFollowsKeysRootsAndRights)
{
    const struct {
        const char *name;
        HKEY root;
        const char *subKey;
        DWORD options;
        REGSAM rights;
        LONG expected;
    } cases[] = {
        { "existing key", HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, KEY_READ, 0 },
        { "other letter case", HKEY_LOCAL_MACHINE, "software\\VENDOR\\tool", 0, KEY_READ, 0 },
        { "a key above one with values", HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", 0, KEY_READ, 0 },
        { "trailing backslash", HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\", 0, KEY_READ, 0 },
        { "missing key", HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, KEY_READ, 2 },
        { "a name that only begins alike", HKEY_LOCAL_MACHINE, "SOFTWARE\\Vend", 0, KEY_READ, 2 },
        { "another root", HKEY_CURRENT_USER, "SOFTWARE\\Vendor\\Tool", 0, KEY_READ, 2 },
        { "leading backslash", HKEY_LOCAL_MACHINE, "\\SOFTWARE", 0, KEY_READ, ERROR_BAD_PATHNAME },
        { "unknown handle", 0x1234, "SOFTWARE", 0, KEY_READ, 6 },
        { "options other than 0", HKEY_LOCAL_MACHINE, "SOFTWARE", 8, KEY_READ, 87 },
        { "write rights on a writable key", HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, 0x2003F, 0 },
    };
    for (const auto &c : cases) {
        HKEY key = 0;
        EXPECT_EQ(m_registry.RegOpenKeyExA(c.root, c.subKey, c.options, c.rights, &key), c.expected) << c.name;
        // A handle is given out exactly when the open succeeds. On failure the variable keeps the
        // 0 it started with, which also decides whether there is something to close.
        EXPECT_EQ(key != 0, c.expected == 0) << c.name;
        if (key != 0)
            m_registry.RegCloseKey(key);
    }
    EXPECT_EQ(m_registry.openKeys(), 0u);
}

TEST_F(RegistryTest, RecordedRightsLimitWhatMayBeAsked)
{
    // The rights are recorded on Vendor, while the opens below go to Tool beneath it, so a limit
    // on a key also holds for the keys under it. Reading stays possible; asking for any right
    // beyond the recorded ones is refused as a whole.
    ASSERT_EQ(m_registry.setKeyAccess(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_READ), 0);
    HKEY key = 0;
    EXPECT_EQ(m_registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, KEY_READ, &key), 0);
    m_registry.RegCloseKey(key);
    EXPECT_EQ(m_registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, KEY_SET_VALUE, &key), 5);
    EXPECT_EQ(m_registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, 0x2003F, &key), 5);
    // A handle opened for one right does not give another.
    ASSERT_EQ(
        m_registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, KEY_ENUMERATE_SUB_KEYS, &key), 0);
    DWORD size = 0;
    // The key itself may be read, as the first open showed. The query fails because the rights are
    // those asked for at the open, and enumerating subkeys does not include reading values.
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, &size), 5);
    m_registry.RegCloseKey(key);
}

TEST_F(RegistryTest, AHiveThatCannotBeWrittenGivesReadRightsOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    // This also proves that the hive file exists by now, since changing the permissions of a
    // missing file fails. The setup wrote it through the registry calls.
    ASSERT_TRUE(QFile::setPermissions(hiveFile(), QFile::ReadOwner));
    HKEY key = 0;
    EXPECT_EQ(m_registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, 0x2003F, &key), 5);
    EXPECT_EQ(m_registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, KEY_READ, &key), 0);
    m_registry.RegCloseKey(key);
}

TEST_F(RegistryTest, QueryGivesTypeSizeAndData)
{
    HKEY key = 0;
    ASSERT_EQ(m_registry.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool", 0, KEY_READ, &key), 0);

    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer the call answers type and size alone. The value was stored as Path, so
    // the name also shows that value names ignore letter case.
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "PATH", nullptr, &type, nullptr, &size), 0); // size only
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);

    BYTE small[3] = {};
    size = sizeof small;
    // Three bytes cannot hold the six stored. The call reports this and sets size to the length
    // needed, so a caller can allocate and ask again.
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "Path", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);

    BYTE data[16] = {};
    // size is both input and output: it goes in as the capacity and comes back as the length of
    // the data. It has to be set again before each query, or the 6 left by the last one would pass
    // for the capacity.
    size = sizeof data;
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "path", nullptr, &type, data, &size), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(reinterpret_cast<const char *>(data), "hello");

    size = sizeof data;
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "Count", nullptr, &type, data, &size), 0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data[0], 5);

    size = sizeof data;
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "Missing", nullptr, &type, data, &size), 2);
    // A data buffer without a size is refused because its capacity would be unknown. Below, a
    // reserved pointer other than null is refused as well, even when it points to 0.
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "Path", nullptr, &type, data, nullptr), 87);
    DWORD reserved = 0;
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "Path", &reserved, &type, data, &size), 87);

    EXPECT_EQ(m_registry.RegCloseKey(key), 0);
    EXPECT_EQ(m_registry.RegCloseKey(key), 6); // closed already
    EXPECT_EQ(m_registry.RegQueryValueExA(key, "Path", nullptr, &type, data, &size), 6);
}

TEST(HiveText, ReadsWhatItWritesAndSkipsWhatItCannotRead)
{
    using registry::Hive;
    // A line that cannot be read is dropped alone and the parsing goes on. The orphan has no key
    // above it, one value has a byte that is not hex and another a type that is not. Outer
    // backslashes of a key are trimmed, so [\A\B\] becomes A\B. The bare @ is the value with the
    // empty name, while @access records rights and is not a value.
    const Hive hive = Hive::parse("; comment\r\n"
                                  "\"orphan\"=hex(1):41\n"
                                  "[\\A\\B\\]\n"
                                  "@access=0x20019\n"
                                  "\"quote\\\"and\\\\slash\"=hex(1):61,00\n"
                                  "@=hex(4):01,00,00,00\n"
                                  "\"empty\"=hex(3):\n"
                                  "\"bad byte\"=hex(1):zz\n"
                                  "\"bad type\"=hex(x):00\n"
                                  "not a line we know\n");
    ASSERT_EQ(hive.keys().size(), 1u);
    EXPECT_EQ(hive.keys()[0].path, "A\\B");
    // a\b\c is not in the text. Its rights come from A\B above it, found without regard to case.
    EXPECT_EQ(hive.access("a\\b\\c"), std::optional<std::uint32_t>(0x20019));
    ASSERT_NE(hive.value("A\\B", "QUOTE\"AND\\SLASH"), nullptr);
    // The length is given so that the NUL counts: hex 61,00 is two bytes of data, not the
    // one-character string a.
    EXPECT_EQ(hive.value("A\\B", "quote\"and\\slash")->data, std::string("a\0", 2));
    ASSERT_NE(hive.value("A\\B", ""), nullptr);
    EXPECT_EQ(hive.value("A\\B", "")->type, 4u);
    ASSERT_NE(hive.value("A\\B", "empty"), nullptr);
    EXPECT_TRUE(hive.value("A\\B", "empty")->data.empty());
    EXPECT_EQ(hive.value("A\\B", "bad byte"), nullptr);
    EXPECT_EQ(hive.value("A\\B", "bad type"), nullptr);
    EXPECT_EQ(hive.value("A\\B", "orphan"), nullptr);

    const Hive again = Hive::parse(hive.toText());
    // Comparing the two texts shows that writing is stable: escapes, types, empty data and
    // recorded rights come through a second round unchanged. The dropped lines are already gone
    // from the first text.
    EXPECT_EQ(again.toText(), hive.toText());
    // A has no section of its own and exists only as the parent of A\B. The next line guards the
    // opposite mistake, a name that merely begins with an existing one.
    EXPECT_TRUE(again.exists("a"));
    EXPECT_FALSE(again.exists("A\\Bc"));
}

} // namespace
