// Component hosting: identifiers, Boolean conversion, the in-memory property
// storage and per-user registration.

#include <scoped_environment.h>

#include <quillet/com/memory_property_bag.h>
#include <quillet/com/registration.h>
#include <quillet/com/variant.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillet::com;
using quillet::test_support::ScopedEnvironment;

namespace {

// Braces and letter case are free on input, while toString gives a single form, with braces and
// capitals, so text that was parsed and written again can be compared as a string.
TEST(Guid, ParsesWhatItWritesInEitherCaseWithOrWithoutBraces)
{
    const auto g = Guid::parse("{34553D06-108E-4DE2-97E0-84E8575C08DF}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->toString(), "{34553D06-108E-4DE2-97E0-84E8575C08DF}");
    EXPECT_EQ(Guid::parse("34553d06-108e-4de2-97e0-84e8575c08df"), g);
    // The rejects are an empty text, a last group one digit short, an X where a hexadecimal digit
    // belongs, and a name in the form of a ProgID.
    for (const char *bad :
        { "", "{34553D06-108E-4DE2-97E0-84E8575C08D}", "34553D06-108E-4DE2-97E0-84E8575C08DX", "prjNimbrel.Nimbrel" })
        EXPECT_FALSE(Guid::parse(bad)) << bad;
}

TEST(ToBoolean, ConvertsAsTheLanguageDoes)
{
    // A Boolean keeps its raw value, so 5 stays 5, while the number 7 or the text -1 becomes
    // VARIANT_TRUE. The words true and false are matched without regard to case or surrounding
    // blanks. Other words, empty text and an empty Variant give no value, which is a different
    // result from false.
    const struct {
        Variant value;
        std::optional<VariantBool> expected;
    } cases[] = {
        { Variant::fromBool(VARIANT_TRUE), VARIANT_TRUE },
        { Variant::fromBool(VARIANT_FALSE), VARIANT_FALSE },
        { Variant::fromBool(5), 5 },
        { Variant::fromInt32(7), VARIANT_TRUE },
        { Variant::fromInt32(0), VARIANT_FALSE },
        { Variant::fromString(u"true"), VARIANT_TRUE },
        { Variant::fromString(u" FALSE "), VARIANT_FALSE },
        { Variant::fromString(u"-1"), VARIANT_TRUE },
        { Variant::fromString(u"0"), VARIANT_FALSE },
        { Variant::fromString(u"yes"), std::nullopt },
        { Variant::fromString(u""), std::nullopt },
        { Variant(), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(toBoolean(c.value), c.expected) << static_cast<int>(c.value.type());
}

TEST(MemoryPropertyBag, MatchesNamesWithoutCaseAndReadsDefaults)
{
    MemoryPropertyBag bag;
    ASSERT_EQ(bag.Write(u"cookies", Variant::fromBool(VARIANT_TRUE)), S_OK);
    Variant value;
    const Variant no = Variant::fromBool(VARIANT_FALSE);
    ASSERT_EQ(bag.Read(u"Cookies", &value, &no), S_OK);
    EXPECT_EQ(value, Variant::fromBool(VARIANT_TRUE));
    // An absent name succeeds only through the default: with one given, Read returns S_OK and
    // hands the default out; with a null default the same name gives E_INVALIDARG.
    ASSERT_EQ(bag.Read(u"SparseEntry", &value, &no), S_OK);
    EXPECT_EQ(value, no);
    EXPECT_EQ(bag.Read(u"SparseEntry", &value, nullptr), E_INVALIDARG);

    bag.Write(u"COOKIES", Variant::fromBool(VARIANT_FALSE)); // replaces, keeps the first spelling
    ASSERT_EQ(bag.items().size(), 1u);
    EXPECT_EQ(bag.items()[0].first, u"cookies");
}

TEST(MemoryPropertyBag, SavesAndLoadsItsTextForm)
{
    MemoryPropertyBag bag;
    bag.Write(u"editedentry", Variant::fromBool(VARIANT_TRUE));
    bag.Write(u"count", Variant::fromInt32(-12));
    bag.Write(u"caption", Variant::fromString(u"say \"hi\"\nnext"));
    // The added lines have no equals sign or no name before it, and both must be dropped without
    // disturbing the three entries. The caption carries quotes and a line break, which the text
    // form has to bring back unchanged.
    const MemoryPropertyBag loaded = MemoryPropertyBag::fromText(bag.toText() + "garbage line\n= x\n");
    ASSERT_EQ(loaded.items().size(), 3u);
    EXPECT_EQ(loaded.items(), bag.items());
}

TEST(Registration, IsWrittenReadAndRemovedInThePerUserFolder)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Set before the first registration call, so that the registration lands in the temporary
    // folder instead of the user's own data folder.
    ScopedEnvironment xdg("XDG_DATA_HOME", data.path().toLocal8Bit().constData());

    RegistrationData d;
    d.progId = "testLib.Widget";
    d.clsid = *Guid::parse("{11111111-2222-3333-4444-555555555555}");
    d.className = "Widget";
    d.isControl = true;
    d.threadingModel = "Apartment";
    d.miscStatus = 0x20591;
    d.toolboxBitmap = 30000;
    d.typeLibId = *Guid::parse("{66666666-2222-3333-4444-555555555555}");
    d.typeLibName = "testLib";
    d.typeLibVersion = "1.0";
    d.typeLibLocale = 1033;
    d.defaultInterface = { *Guid::parse("{77777777-2222-3333-4444-555555555555}"), "_Widget" };
    d.eventInterface = { *Guid::parse("{88888888-2222-3333-4444-555555555555}"), "__Widget" };

    ASSERT_EQ(registerServer(d, "/opt/test/libwidget.so"), S_OK);
    EXPECT_EQ(registrationFolder(), (data.path() + "/quillet/components").toStdString());

    // The same record must be reachable by its ProgID and by its CLSID in braces.
    for (const char *key : { "testLib.Widget", "{11111111-2222-3333-4444-555555555555}" }) {
        const auto found = findRegistration(key);
        ASSERT_TRUE(found) << key;
        EXPECT_EQ(found->libraryPath, "/opt/test/libwidget.so");
        EXPECT_EQ(found->data.clsid, d.clsid);
        EXPECT_EQ(found->data.threadingModel, "Apartment");
        EXPECT_EQ(found->data.miscStatus, 0x20591u);
        EXPECT_EQ(found->data.toolboxBitmap, 30000);
        EXPECT_EQ(found->data.typeLibName, "testLib");
        EXPECT_EQ(found->data.typeLibLocale, 1033u);
        EXPECT_EQ(found->data.defaultInterface.name, "_Widget");
        EXPECT_EQ(found->data.eventInterface.id, d.eventInterface.id);
        EXPECT_TRUE(found->data.isControl);
    }

    EXPECT_EQ(unregisterServer(d), S_OK);
    EXPECT_FALSE(findRegistration("testLib.Widget"));
    EXPECT_EQ(unregisterServer(d), S_OK); // nothing left to remove is no error

    // This ProgID would climb out of the folder if it were used as a file name, so registration
    // has to refuse it and leave nothing a lookup can find.
    d.progId = "../escape";
    EXPECT_EQ(registerServer(d, "/opt/test/libwidget.so"), SELFREG_E_CLASS);
    EXPECT_FALSE(findRegistration("../escape"));
}

TEST(Registration, IsFoundInTheSystemDataFoldersOfXdgDataDirs)
{
    QTemporaryDir system;
    QTemporaryDir user;
    ASSERT_TRUE(system.isValid() && user.isValid());
    RegistrationData d;
    d.progId = "testLib.SystemWide";
    d.clsid = *Guid::parse("{99999999-2222-3333-4444-555555555555}");
    {
        // A package installs its registration as DllRegisterServer writes one.
        ScopedEnvironment xdg("XDG_DATA_HOME", system.path().toLocal8Bit().constData());
        ASSERT_EQ(registerServer(d, "/opt/test/libsystemwide.so"), S_OK);
    }
    // From here the per-user folder is a different, empty one, so the registration written above
    // can be found only through XDG_DATA_DIRS.
    ScopedEnvironment xdg("XDG_DATA_HOME", user.path().toLocal8Bit().constData());

    struct Case {
        const char *name;
        QByteArray dataDirs;
        bool found;
    } cases[] = {
        { "listed among others", "/nonexistent/share:" + system.path().toLocal8Bit(), true },
        { "relative entries do not count", "relative/share", false },
        { "unset: only /usr/local/share and /usr/share", {}, false },
    };
    for (const Case &c : cases) {
        // A default-made QByteArray is null and is passed on as a null pointer, which stands for
        // an unset variable; an empty but non-null array would give an empty string instead.
        ScopedEnvironment dirs("XDG_DATA_DIRS", c.dataDirs.isNull() ? nullptr : c.dataDirs.constData());
        const auto found = findRegistration("testLib.SystemWide");
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        // EXPECT_EQ does not end the test, so a missing result has to be ruled out before it is
        // read.
        if (found) {
            EXPECT_EQ(found->libraryPath, "/opt/test/libsystemwide.so") << c.name;
        }
        EXPECT_EQ(findRegistration("{99999999-2222-3333-4444-555555555555}").has_value(), c.found) << c.name;
    }
}

} // namespace
