// A host's view of the control library: created by its component identifier,
// called only by dispatch identifier, its event received by identifier 1 and
// its properties kept in a property storage.

#include <fixture_store.h>
#include <scoped_environment.h>

#include <quillet/nimbrel.h>

#include <quillet/com/event_sink.h>
#include <quillet/com/memory_property_bag.h>
#include <quillet/com/registration.h>
#include <urlcache/source/entry_types.h>
#include <urlcache/store/url_cache_store.h>

#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::nimbrel;
using com::InvokeKind;
using com::Variant;
using quillet::test_support::entry;
using quillet::test_support::FixtureStore;

namespace {

// Creates the control through component lookup and drives it as an outside program would, checking
// answers, events, stored properties and registration. The NimbrelHost fixture holds one object
// through two interfaces: control carries Invoke calls, made mostly through call(), and site
// carries the event sink, the property storage and the extent. Sinks run inside the Invoke call
// that raises the event, so a sink may call back into the control while that call is still open.
// The cache store is shared by the whole process, so a test that installs one keeps the previous
// store and puts it back at the end. The library tests use no fixture and create their own
// objects.
constexpr DispId kPropertyIds[] = { DISPID_EditedEntry, DISPID_OfflineEntry, DISPID_OnlineEntry, DISPID_StickyEntry,
    DISPID_SparseEntry, DISPID_Cookies, DISPID_VisitedHistory };
// Runs parallel to kPropertyIds: the same index means the same property, for instance index 5 is
// Cookies in both. It is also the order in which WriteProperties must emit its items, since the
// round-trip test compares by position.
constexpr const char16_t *kPropertyKeys[] = { u"EditedEntry", u"OfflineEntry", u"OnlineEntry", u"StickyEntry",
    u"SparseEntry", u"Cookies", u"VisitedHistory" };

// GoogleTest builds a new fixture object for each test, so every test gets a control of its own
// and no property value or sink carries over from the test before.
class NimbrelHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts as a failure so that the check below passes only if createObject really writes
        // its result.
        com::HResult hr = com::E_FAIL;
        control = com::createObject<com::IDispatch>(kProgId, &hr);
        // A fatal failure in SetUp skips the test body, which is why the tests use control and
        // site without checking them for null.
        ASSERT_EQ(hr, com::S_OK);
        ASSERT_TRUE(control);
        site = control.as<com::IControl>();
        ASSERT_TRUE(site);
    }

    // Invokes one member and checks the result code against expected, so a test for a refused call
    // names the error it wants. The check is EXPECT because the ASSERT macros return nothing and
    // cannot stand in a function with a return value. After a failure the caller still gets a
    // Variant, whatever Invoke left in it.
    Variant call(DispId id, InvokeKind kind, std::vector<Variant> args = {}, com::HResult expected = com::S_OK)
    {
        Variant result;
        EXPECT_EQ(control->Invoke(id, kind, args, &result), expected) << std::hex << id;
        return result;
    }
    // Returns the stored number rather than a bool, so a test can tell VARIANT_TRUE from another
    // non-zero value such as 7.
    com::VariantBool property(DispId id) { return call(id, InvokeKind::PropertyGet).boolValue(); }
    void setProperty(DispId id, com::VariantBool value)
    {
        call(id, InvokeKind::PropertyPut, { Variant::fromBool(value) });
    }

    com::ComPtr<com::IDispatch> control;
    com::ComPtr<com::IControl> site;
};

TEST_F(NimbrelHost, IsCreatedByComponentOrClassIdentifier)
{
    auto byClass = com::createObject<com::IDispatch>(kClassId);
    EXPECT_TRUE(byClass);
    // Starts as success, the opposite of the expected code, so the last check fails if
    // createObject leaves it untouched.
    com::HResult hr = com::S_OK;
    EXPECT_FALSE(com::createObject<com::IDispatch>("prjNimbrel.NoSuchClass", &hr));
    EXPECT_EQ(hr, com::REGDB_E_CLASSNOTREG);
}

TEST_F(NimbrelHost, NamesHelpTextsAndDispatchIdentifiersMatch)
{
    // Each row gives the declared spelling, the identifier and the exact help text. The comparison
    // covers every character, including the blank at the end of the Cookies text and its singular
    // "Cookie". An empty help means that the member must report an empty text.
    const struct {
        const char16_t *name;
        DispId id;
        const char16_t *help;
    } members[] = {
        { u"DeleteCacheEntry", DISPID_DeleteCacheEntry, u"" },
        { u"DeleteListedEntry", DISPID_DeleteListedEntry,
            u"Deletes the entry of one listed row: its address in the store of its local file." },
        { u"DeleteListedEntries", DISPID_DeleteListedEntries,
            u"Deletes the entries of many listed rows as one action, three strings a row." },
        { u"CancelDeletion", DISPID_CancelDeletion, u"Stops DeleteListedEntries before its next transaction." },
        { u"ListedEntryKey", DISPID_ListedEntryKey, u"The key of the entry ItemFound is raised for." },
        { u"NumCacheEntries", DISPID_NumCacheEntries, u"" },
        { u"GetCacheURLList", DISPID_GetCacheURLList, u"" },
        { u"OfflineEntry", DISPID_OfflineEntry, u"Determines if the \"OfflineEntry\" cache type is returned." },
        { u"OnlineEntry", DISPID_OnlineEntry, u"Determines if the \"OnlineEntry\" cache type is returned." },
        { u"StickyEntry", DISPID_StickyEntry, u"Determines if the \"StickyEntry\" cache type is returned." },
        { u"SparseEntry", DISPID_SparseEntry, u"Determines if the \"SparseEntry\" cache type is returned." },
        { u"Cookies", DISPID_Cookies, u"Determines if the \"Cookie\" cache type is returned. " },
        { u"VisitedHistory", DISPID_VisitedHistory, u"Determines if the \"VisitedHistory\" cache type is returned." },
        { u"EditedEntry", DISPID_EditedEntry, u"Determines if the \"EditedEntry\" cache type is returned." },
    };
    for (const auto &m : members) {
        DispId id = 0;
        EXPECT_EQ(control->GetIDsOfNames(m.name, &id), com::S_OK);
        EXPECT_EQ(id, m.id);
        std::u16string upper(m.name);
        // Upper-cases ASCII letters only: 'e' is 101 and becomes 69, 'E'. "Cookies" is thus looked
        // up again as "COOKIES" and must give the same identifier, because names are matched
        // without regard to case.
        for (auto &c : upper)
            c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
        EXPECT_EQ(control->GetIDsOfNames(upper, &id), com::S_OK);
        EXPECT_EQ(id, m.id);
        // Whatever spelling was used for the lookup, the documentation gives back the declared
        // one.
        std::u16string name, help;
        EXPECT_EQ(control->GetDocumentation(m.id, &name, &help), com::S_OK);
        EXPECT_EQ(name, m.name);
        EXPECT_EQ(help, m.help);
    }
    // ItemFound is an event that the control raises, not a member a host can call, so the lookup
    // by name must not know it.
    DispId id = 0;
    EXPECT_EQ(control->GetIDsOfNames(u"ItemFound", &id), com::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(control->Invoke(0x12345, InvokeKind::Method, {}, nullptr), com::DISP_E_MEMBERNOTFOUND);
}

TEST_F(NimbrelHost, ListsThroughDispatchAndRaisesItemFoundByIdentifierOne)
{
    // All type properties are still False here, and the walk reports two of these three entries:
    // the one made with 0x8 is left out.
    FixtureStore store({ entry("http://a/1", 0x1, "/c/1"), entry("Cookie:x@a/", 0x100001, "/c/Cookies"),
        entry("http://a/edited", 0x8, "/c/e") });
    std::vector<std::u16string> names;
    auto sink = com::makeEventSink([&](com::DispId id, std::span<Variant> args) {
        EXPECT_EQ(id, DISPID_ItemFound);
        // An ASSERT inside the lambda leaves only the lambda, not the test. It stands before the
        // indexed read, so a short argument list is never read past its end.
        ASSERT_EQ(args.size(), 7u);
        // This argument carries the local file, the third value given to entry(), and not the
        // address. That is why the expected names are paths such as /c/1.
        names.push_back(args[ArgName].text());
    });
    // The sink must be in place before the walk, because the events are raised while
    // GetCacheURLList runs and the list of names is compared as soon as it returns.
    ASSERT_EQ(site->SetEventSink(sink.get()), com::S_OK);

    // The store already holds three entries, yet the count is 0: it tells what the last walk
    // found, not what the store holds.
    EXPECT_EQ(call(DISPID_NumCacheEntries, InvokeKind::PropertyGet).int32Value(), 0);
    EXPECT_EQ(call(DISPID_GetCacheURLList, InvokeKind::Method).int32Value(), 2);
    EXPECT_EQ(names, (std::vector<std::u16string> { u"/c/1", u"/c/Cookies" }));
    EXPECT_EQ(call(DISPID_NumCacheEntries, InvokeKind::PropertyGet).int32Value(), 2);

    // Both calls return S_OK although the second address is in no store, so this method does not
    // tell a host whether anything was deleted. The three entries become two.
    call(DISPID_DeleteCacheEntry, InvokeKind::Method, { Variant::fromString(u"http://a/1") });
    call(DISPID_DeleteCacheEntry, InvokeKind::Method, { Variant::fromString(u"http://not/in/store") });
    EXPECT_EQ(store.source().entries().size(), 2u);
    EXPECT_EQ(call(DISPID_NumCacheEntries, InvokeKind::PropertyGet).int32Value(), 2); // until the next walk

    // The identifier exists but only for reading, and a put is answered as if there were no such
    // member.
    call(DISPID_NumCacheEntries, InvokeKind::PropertyPut, { Variant::fromInt32(5) }, com::DISP_E_MEMBERNOTFOUND);
    // A wrong number of arguments and a wrong type have separate codes, so a host can tell the two
    // mistakes apart.
    call(DISPID_DeleteCacheEntry, InvokeKind::Method, {}, com::DISP_E_BADPARAMCOUNT);
    call(DISPID_DeleteCacheEntry, InvokeKind::Method, { Variant::fromInt32(1) }, com::DISP_E_TYPEMISMATCH);
}

TEST_F(NimbrelHost, AListedRowsKeyComesWithItsItemFoundAndDeletesThatEntryAlone)
{
    // One address three times in one store, told apart by their keys; and cached content, which has none.
    const auto keyed = [](const char *key) {
        urlcache::CacheEntry e = entry("Cookie:x@a/", 0x100001, "/c/cookies.sqlite");
        e.key = key;
        return e;
    };
    FixtureStore store({ keyed("originAttributes="), keyed("originAttributes=%5EuserContextId%3D2"),
        entry("http://a/1", 0x1, "/c/1"), keyed("originAttributes=%5EpartitionKey%3D%2528https%252Ca%2529") });
    std::vector<std::u16string> keys;
    // Reads the key back through Invoke from inside the event. The control must therefore accept a
    // nested call during its walk and have the key of the current entry ready before it raises the
    // event.
    auto sink = com::makeEventSink([&](com::DispId, std::span<Variant>) {
        keys.push_back(call(DISPID_ListedEntryKey, InvokeKind::PropertyGet).text());
    });
    ASSERT_EQ(site->SetEventSink(sink.get()), com::S_OK);
    EXPECT_EQ(call(DISPID_GetCacheURLList, InvokeKind::Method).int32Value(), 4);
    // The keys arrive exactly as stored, with their percent signs still encoded. A host must hand
    // them back unchanged for the match to work.
    EXPECT_EQ(keys,
        (std::vector<std::u16string> { u"originAttributes=", u"originAttributes=%5EuserContextId%3D2", u"",
            u"originAttributes=%5EpartitionKey%3D%2528https%252Ca%2529" }));
    EXPECT_EQ(call(DISPID_ListedEntryKey, InvokeKind::PropertyGet).text(), u""); // outside ItemFound
    call(DISPID_ListedEntryKey, InvokeKind::PropertyPut, { Variant::fromString(u"k") }, com::DISP_E_MEMBERNOTFOUND);

    const auto deleteListed = [&](std::vector<Variant> args) {
        return call(DISPID_DeleteListedEntry, InvokeKind::Method, std::move(args)).int32Value();
    };
    // Three entries share this address and file, and only the key tells them apart. With keys[1]
    // one of them goes and the store shrinks from four entries to three.
    EXPECT_EQ(deleteListed({ Variant::fromString(u"Cookie:x@a/"), Variant::fromString(u"/c/cookies.sqlite"),
                  Variant::fromString(keys[1]) }),
        DeleteDone);
    EXPECT_EQ(store.source().entries().size(), 3u);
    // Repeating the call finds nothing, although two entries with the same address and file
    // remain. A key that does not match is never dropped in favour of the address alone.
    EXPECT_EQ(deleteListed({ Variant::fromString(u"Cookie:x@a/"), Variant::fromString(u"/c/cookies.sqlite"),
                  Variant::fromString(keys[1]) }),
        DeleteNotFound);
    EXPECT_EQ(deleteListed(
                  { Variant::fromString(u"http://a/1"), Variant::fromString(u"/c/1"), Variant::fromString(keys[2]) }),
        DeleteDone);
    // Without a key: every entry of the address in that store, as before.
    EXPECT_EQ(
        deleteListed({ Variant::fromString(u"Cookie:x@a/"), Variant::fromString(u"/c/cookies.sqlite") }), DeleteDone);
    // The call without a key took both remaining cookies at once, from two entries to none.
    EXPECT_TRUE(store.source().entries().empty());
    // The third argument may be left out, but when given it must be a string. The store is empty
    // by now, so the error comes from the argument and not from the search.
    call(DISPID_DeleteListedEntry, InvokeKind::Method,
        { Variant::fromString(u"Cookie:x@a/"), Variant::fromString(u"/c/cookies.sqlite"), Variant::fromInt32(1) },
        com::DISP_E_TYPEMISMATCH);
    call(DISPID_DeleteListedEntry, InvokeKind::Method,
        { Variant::fromString(u"a"), Variant::fromString(u"b"), Variant::fromString(u"c"), Variant::fromString(u"d") },
        com::DISP_E_BADPARAMCOUNT);
}

TEST_F(NimbrelHost, PropertiesStartFalseAndKeepWhatIsLet)
{
    for (DispId id : kPropertyIds)
        EXPECT_EQ(property(id), com::VARIANT_FALSE);
    setProperty(DISPID_Cookies, com::VARIANT_TRUE);
    setProperty(DISPID_SparseEntry, 7); // kept as given: any non-zero value is True
    EXPECT_EQ(property(DISPID_Cookies), com::VARIANT_TRUE);
    EXPECT_EQ(property(DISPID_SparseEntry), 7);
    // A text that cannot be read as a Boolean is refused, and the refused put leaves the earlier
    // value standing.
    call(DISPID_Cookies, InvokeKind::PropertyPut, { Variant::fromString(u"maybe") }, com::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(property(DISPID_Cookies), com::VARIANT_TRUE);
}

TEST_F(NimbrelHost, PropertiesRoundTripThroughAPropertyStorage)
{
    // The program's stored design: seven lower-case keys, all True, except one left out.
    com::MemoryPropertyBag design;
    // The keys are lower case here while the control writes them in mixed case, so this read works
    // only if the case of a key is ignored.
    for (const char16_t *key :
        { u"editedentry", u"offlineentry", u"onlineentry", u"stickyentry", u"cookies", u"visitedhistory" })
        design.Write(key, Variant::fromBool(com::VARIANT_TRUE));
    ASSERT_EQ(site->ReadProperties(&design), com::S_OK);
    // The key left out of the storage is no error: ReadProperties still succeeds and SparseEntry
    // reads False.
    for (DispId id : kPropertyIds)
        EXPECT_EQ(property(id), id == DISPID_SparseEntry ? com::VARIANT_FALSE : com::VARIANT_TRUE) << std::hex << id;

    // Sets a pattern unlike the one just loaded, with a single True, so that a value saved under
    // the wrong key shows up.
    for (DispId id : kPropertyIds)
        setProperty(id, id == DISPID_Cookies ? com::VARIANT_TRUE : com::VARIANT_FALSE);
    com::MemoryPropertyBag saved;
    ASSERT_EQ(site->WriteProperties(&saved), com::S_OK);
    // Fatal, because the loop below reads items 0 to 6. Properties that are False are written too,
    // which is why all seven are expected.
    ASSERT_EQ(saved.items().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(saved.items()[i].first, kPropertyKeys[i]);
        EXPECT_EQ(saved.items()[i].second, Variant::fromBool(i == 5 ? com::VARIANT_TRUE : com::VARIANT_FALSE));
    }
}

TEST_F(NimbrelHost, AValueThatIsNotABooleanStopsReadingAtThatKey)
{
    // Starts from True so that a False afterwards proves the value was read from the storage, and
    // a True proves it was left alone.
    for (DispId id : kPropertyIds)
        setProperty(id, com::VARIANT_TRUE);
    com::MemoryPropertyBag design;
    // The read follows the order of kPropertyKeys. Two good values come first, then the text under
    // OnlineEntry stops it, and StickyEntry is never reached.
    design.Write(u"EditedEntry", Variant::fromBool(com::VARIANT_FALSE));
    design.Write(u"OfflineEntry", Variant::fromBool(com::VARIANT_FALSE));
    design.Write(u"OnlineEntry", Variant::fromString(u"not a Boolean"));
    design.Write(u"StickyEntry", Variant::fromBool(com::VARIANT_FALSE));
    // A failed read is not undone: the host gets the error and a control that holds the values
    // read before it.
    EXPECT_EQ(site->ReadProperties(&design), com::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(property(DISPID_EditedEntry), com::VARIANT_FALSE); // before it: done
    EXPECT_EQ(property(DISPID_OfflineEntry), com::VARIANT_FALSE);
    EXPECT_EQ(property(DISPID_OnlineEntry), com::VARIANT_TRUE); // it and after it: unchanged
    EXPECT_EQ(property(DISPID_StickyEntry), com::VARIANT_TRUE);
}

TEST_F(NimbrelHost, KeepsItsPictureSizeWhateverTheHostAsks)
{
    std::int32_t w = 0, h = 0;
    // Tries a larger, an empty and an uneven size. SetExtent accepts each with S_OK, yet GetExtent
    // goes on reporting kExtentTwips both ways, so a host has to read the size back instead of
    // relying on the result code.
    for (auto [askW, askH] : { std::pair { 2000, 1000 }, std::pair { 0, 0 }, std::pair { 480, 100 } }) {
        ASSERT_EQ(site->SetExtent(askW, askH), com::S_OK);
        ASSERT_EQ(site->GetExtent(&w, &h), com::S_OK);
        EXPECT_EQ(w, kExtentTwips);
        EXPECT_EQ(h, kExtentTwips);
    }
}

// A plain TEST, because the fixture would keep a control alive and the library would then never
// answer that it can be unloaded.
TEST(NimbrelLibrary, RegistersAndUnregistersForThisUserAndUnloadsWhenIdle)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // Set before any registration call, so that the registration is written below the temporary
    // folder and not among the user's own data.
    test_support::ScopedEnvironment xdg("XDG_DATA_HOME", data.path().toLocal8Bit().constData());

    // Found beside the tests until registered for the user.
    const auto beside = com::findRegistration(kProgId);
    ASSERT_TRUE(beside);
    // Loading a library that is already loaded gives the same copy, so the functions fetched here
    // see the same object count as the controls made from this path.
    void *library = dlopen(beside->libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto regsvr = reinterpret_cast<com::DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
    auto unregsvr = reinterpret_cast<com::DllUnregisterServerFn>(dlsym(library, "DllUnregisterServer"));
    auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
    // dlsym gives null for a name it does not find, so the three are checked before the first
    // call.
    ASSERT_TRUE(regsvr && unregsvr && canUnload);

    ASSERT_EQ(regsvr(), com::S_OK);
    const auto registered = com::findRegistration(kProgId);
    ASSERT_TRUE(registered);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the path
    // begins with the temporary folder. The user's registration is thus found ahead of the one
    // beside the tests.
    EXPECT_EQ(registered->file.rfind(data.path().toStdString(), 0), 0u);
    EXPECT_EQ(registered->libraryPath, beside->libraryPath);
    // The registration written by the library and the one the build leaves agree.
    for (const auto *r : { &*registered, &*beside }) {
        EXPECT_EQ(r->data.clsid, *com::Guid::parse(kClassId));
        EXPECT_EQ(r->data.typeLibName, "prjNimbrel");
        EXPECT_EQ(r->data.typeLibLocale, 1033u);
        EXPECT_EQ(r->data.threadingModel, "Apartment");
        EXPECT_EQ(r->data.miscStatus, 0x20591u);
        EXPECT_EQ(r->data.toolboxBitmap, 30000);
        EXPECT_TRUE(r->data.isControl);
        EXPECT_EQ(r->data.defaultInterface.name, "_Nimbrel");
        EXPECT_EQ(r->data.defaultInterface.id, *com::Guid::parse(kInterfaceId));
        EXPECT_EQ(r->data.eventInterface.name, "__Nimbrel");
        EXPECT_EQ(r->data.eventInterface.id, *com::Guid::parse(kEventInterfaceId));
        EXPECT_EQ(r->data.typeLibId, *com::Guid::parse(kTypeLibraryId));
    }

    {
        // The block exists to end the control's life: its pointer releases the object at the
        // closing brace. Inside, the library answers S_FALSE, and after it S_OK.
        auto control = com::createObject<com::IDispatch>(kProgId);
        ASSERT_TRUE(control);
        EXPECT_EQ(canUnload(), com::S_FALSE);
    }
    EXPECT_EQ(canUnload(), com::S_OK);

    // Removes only the user's registration, so the lookup falls back to the file found at the
    // start.
    ASSERT_EQ(unregsvr(), com::S_OK);
    const auto after = com::findRegistration(kProgId);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->file, beside->file);
    // Comes last because the three function pointers lead into this library and are invalid once
    // it is unloaded.
    dlclose(library);
}

} // namespace

// The same address in three stores: DeleteListedEntry takes the row's own
// entry and says what became of it; DeleteCacheEntry keeps its meaning for
// other hosts and takes the address from every store.
// A host that only creates the control, choosing no home, gets its user's own;
// one that chose keeps its choice.
TEST(NimbrelLibrary, AHostThatChoseNoHomeGetsItsUsersOwn)
{
    QTemporaryDir home;
    test_support::ScopedEnvironment homeVariable("HOME", home.path().toUtf8().constData());
    // Installing null means that no store has been chosen. The call returns the store that was
    // there, which is kept for the end of the test.
    const auto previous = urlcache::installUrlCacheStore(nullptr);
    // The control lives only for this statement, but the store that its creation brought about
    // stays current after it.
    ASSERT_TRUE(com::createObject<com::IDispatch>(kProgId));
    // The cast gives null if the current store is of another type. The raw pointer holds no
    // reference, so it is used only until the next store is installed.
    const auto *shown = dynamic_cast<const urlcache::HomeStore *>(urlcache::currentUrlCacheStore().get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->home().paths().home, home.path().toStdString());

    const auto chosen = std::make_shared<urlcache::FixedStore>(urlcache::SourceList {});
    urlcache::installUrlCacheStore(chosen);
    ASSERT_TRUE(com::createObject<com::IDispatch>(kProgId));
    // Compares the pointers, so it must be the very same store and not merely an equal one.
    EXPECT_EQ(urlcache::currentUrlCacheStore(), chosen);
    urlcache::installUrlCacheStore(previous);
}

TEST_F(NimbrelHost, DeleteListedEntryDeletesInTheRowsStoreOnly)
{
    // The sources stay in local variables so that the test can look into each store after every
    // call and see which one was changed.
    auto one = std::make_shared<urlcache::MemorySource>(
        std::vector<urlcache::CacheEntry> { entry("Cookie:sid@a/", plat::COOKIE_CACHE_ENTRY, "/one/Cookies") });
    auto two = std::make_shared<urlcache::MemorySource>(
        std::vector<urlcache::CacheEntry> { entry("Cookie:sid@a/", plat::COOKIE_CACHE_ENTRY, "/two/Cookies") });
    auto three = std::make_shared<urlcache::MemorySource>(
        std::vector<urlcache::CacheEntry> { entry("Cookie:sid@a/", plat::COOKIE_CACHE_ENTRY, "/three/cookies.sqlite"),
            entry("Cookie:x@a/", plat::COOKIE_CACHE_ENTRY, "/three/cookies.sqlite") });
    // The fixture made its control before this store was installed, and the calls below still
    // reach it. The control therefore looks up the current store when it is called and does not
    // hold on to an earlier one.
    const auto previous = urlcache::installUrlCacheStore(
        std::make_shared<urlcache::FixedStore>(urlcache::SourceList { one, two, three }));
    const auto listed = [&](const char16_t *url, const char16_t *file) {
        return call(
            DISPID_DeleteListedEntry, InvokeKind::Method, { Variant::fromString(url), Variant::fromString(file) })
            .int32Value();
    };

    // The address is in all three stores, and the file picks the second: it drops from one entry
    // to none while the others keep one and two.
    EXPECT_EQ(listed(u"Cookie:sid@a/", u"/two/Cookies"), DeleteDone);
    EXPECT_EQ(one->entries().size(), 1u);
    EXPECT_TRUE(two->entries().empty());
    EXPECT_EQ(three->entries().size(), 2u);
    EXPECT_EQ(listed(u"Cookie:sid@a/", u"/two/Cookies"), DeleteNotFound);
    EXPECT_EQ(listed(u"Cookie:x@a/", u"/one/Cookies"), DeleteNotFound); // that store does not hold it
    // A store in use holds the entry but does not let it go. The answer is DeleteRefused, distinct
    // from DeleteNotFound, and the entry stays.
    one->setInUse(true);
    EXPECT_EQ(listed(u"Cookie:sid@a/", u"/one/Cookies"), DeleteRefused);
    EXPECT_EQ(one->entries().size(), 1u);
    EXPECT_EQ(three->entries().size(), 2u);

    call(DISPID_DeleteListedEntry, InvokeKind::Method, { Variant::fromString(u"Cookie:sid@a/") },
        com::DISP_E_BADPARAMCOUNT);
    call(DISPID_DeleteListedEntry, InvokeKind::Method, { Variant::fromString(u"Cookie:sid@a/"), Variant::fromInt32(1) },
        com::DISP_E_TYPEMISMATCH);

    // Must come before the next call, which is expected to empty this store too. Deleting by
    // address then takes one entry from the first store and one from the third, whose other cookie
    // remains.
    one->setInUse(false);
    call(DISPID_DeleteCacheEntry, InvokeKind::Method, { Variant::fromString(u"Cookie:sid@a/") });
    EXPECT_TRUE(one->entries().empty());
    EXPECT_EQ(three->entries().size(), 1u);
    urlcache::installUrlCacheStore(previous);
}

// Many rows as one action: one answer per row, in order, each as
// DeleteListedEntry would give it; progress by identifier 2; CancelDeletion
// from within the event stops it before its next step, and the next call runs
// whole again.
TEST_F(NimbrelHost, DeleteListedEntriesAnswersEachRowAndStopsWhenCancelled)
{
    auto one = std::make_shared<urlcache::MemorySource>(
        std::vector<urlcache::CacheEntry> { entry("Cookie:sid@a/", plat::COOKIE_CACHE_ENTRY, "/one/Cookies") });
    auto two = std::make_shared<urlcache::MemorySource>(
        std::vector<urlcache::CacheEntry> { entry("Cookie:sid@a/", plat::COOKIE_CACHE_ENTRY, "/two/Cookies"),
            entry("Cookie:x@a/", plat::COOKIE_CACHE_ENTRY, "/two/Cookies") });
    const auto previous
        = urlcache::installUrlCacheStore(std::make_shared<urlcache::FixedStore>(urlcache::SourceList { one, two }));
    std::vector<std::pair<std::int32_t, std::int32_t>> progress;
    // The sink reads this by reference, so the same sink serves both the cancelled run and the
    // full one.
    bool cancelAtOnce = true;
    auto sink = com::makeEventSink([&](com::DispId id, std::span<Variant> args) {
        ASSERT_EQ(id, DISPID_DeletionProgress);
        ASSERT_EQ(args.size(), 2u);
        // The first number is the row reached and the second the number of rows in all.
        progress.emplace_back(args[0].int32Value(), args[1].int32Value());
        if (cancelAtOnce)
            call(DISPID_CancelDeletion, InvokeKind::Method);
    });
    ASSERT_EQ(site->SetEventSink(sink.get()), com::S_OK);
    // The rows are passed as one flat list of address, file and key. Four rows make twelve
    // arguments, and the method finds the rows again by counting in threes.
    std::vector<Variant> rows;
    // std::pair turns the literals into plain pointers. All four pairs thus have one type and can
    // share a list, although the texts differ in length.
    for (const auto &[url, file] :
        { std::pair { u"Cookie:sid@a/", u"/two/Cookies" }, std::pair { u"Cookie:x@a/", u"/gone/Cookies" },
            std::pair { u"Cookie:sid@a/", u"/one/Cookies" }, std::pair { u"Cookie:x@a/", u"/two/Cookies" } }) {
        rows.push_back(Variant::fromString(url));
        rows.push_back(Variant::fromString(file));
        rows.push_back(Variant::fromString(u""));
    }

    // Cancelled before the first step: only the row no store holds has its answer.
    EXPECT_EQ(call(DISPID_DeleteListedEntries, InvokeKind::Method, rows).text(), u"5155");
    // The answer has one digit per row: 1 for the second row, whose file belongs to no store, and
    // 5 for the three rows that were cancelled before their turn. Nothing has been deleted.
    EXPECT_EQ(one->entries().size(), 1u);
    EXPECT_EQ(two->entries().size(), 2u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::pair(1, 4)) << "told at once, with the rows in all";

    cancelAtOnce = false;
    progress.clear();
    // Makes the third row, the only one in this store, come back as refused.
    one->setInUse(true);
    // Row by row: 0 is done, 1 not found, 2 refused because the store is in use, and 0 done again.
    // A row that fails does not stop the rows after it, so the second store ends up empty.
    EXPECT_EQ(call(DISPID_DeleteListedEntries, InvokeKind::Method, rows).text(), u"0120");
    EXPECT_EQ(one->entries().size(), 1u);
    EXPECT_TRUE(two->entries().empty());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::pair(4, 4)) << "told once at the end";

    // No rows at all is a valid call with an empty answer. Four strings are not, since they do not
    // divide into rows of three.
    EXPECT_EQ(call(DISPID_DeleteListedEntries, InvokeKind::Method).text(), u"");
    call(DISPID_DeleteListedEntries, InvokeKind::Method,
        { Variant::fromString(u"a"), Variant::fromString(u"b"), Variant::fromString(u"c"), Variant::fromString(u"d") },
        com::DISP_E_BADPARAMCOUNT);
    call(DISPID_DeleteListedEntries, InvokeKind::Method,
        { Variant::fromString(u"a"), Variant::fromInt32(1), Variant::fromString(u"c") }, com::DISP_E_TYPEMISMATCH);
    call(DISPID_CancelDeletion, InvokeKind::Method, { Variant::fromInt32(1) }, com::DISP_E_BADPARAMCOUNT);
    // The sink refers to local variables of this test, while the control lives on until the
    // fixture is destroyed. It is detached while those variables still exist.
    site->SetEventSink(nullptr);
    urlcache::installUrlCacheStore(previous);
}
