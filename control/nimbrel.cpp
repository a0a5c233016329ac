/*
 * Implements a control that a host drives by dispatch identifiers: Invoke looks the member up in
 * one table, checks call kind and arguments, then calls the typed method behind it. Listing walks
 * the cache API entry by entry and raises ItemFound for those the type mask selects. Deleting
 * hands the API texts in the system ANSI code page and, for listed rows, turns its outcomes into
 * DeleteResult values. Events go straight to a single sink, so a handler can call back into the
 * control while a walk or deletion is still running.
 */
#include "nimbrel.h"

#include "basMain.h"
#include "copy_ansi_string.h"
#include "format_file_time.h"
#include "size_text.h"

#include <quillet/nimbrel.h>

#include <QString>

#include <algorithm>
#include <climits>
#include <cstring>

namespace quillet::nimbrel {

using com::DispId;
using com::HResult;
using com::InvokeKind;
using com::Variant;
using com::VariantBool;

namespace {

// Atomic, so controls made and destroyed on different threads are still counted right.
std::atomic<std::uint32_t> g_liveObjects { 0 };

// Image1: the picture the control shows in a design view, 480 x 480 twips.
constexpr std::int32_t kImageWidth = kExtentTwips;
constexpr std::int32_t kImageHeight = kExtentTwips;

// Decides which InvokeKind a member accepts: Method takes only Method, PropertyGetOnly only
// PropertyGet, and Property both PropertyGet and PropertyPut. Any other pairing answers
// DISP_E_MEMBERNOTFOUND.
enum class MemberKind { Method, PropertyGetOnly, Property };

struct Member {
    DispId id;
    const char16_t *name;
    MemberKind kind;
    const char16_t *helpText;
    // Null for methods and get-only members. Invoke uses it unchecked for MemberKind::Property, so
    // each row of that kind must name a field.
    VariantBool TypeSelection::*property; // for the seven Boolean properties
};

// The default interface's members in their declared order.
constexpr Member kMembers[] = {
    { DISPID_DeleteCacheEntry, u"DeleteCacheEntry", MemberKind::Method, u"", nullptr },
    { DISPID_DeleteListedEntry, u"DeleteListedEntry", MemberKind::Method,
        u"Deletes the entry of one listed row: its address in the store of its local file.", nullptr },
    { DISPID_DeleteListedEntries, u"DeleteListedEntries", MemberKind::Method,
        u"Deletes the entries of many listed rows as one action, three strings a row.", nullptr },
    { DISPID_CancelDeletion, u"CancelDeletion", MemberKind::Method,
        u"Stops DeleteListedEntries before its next transaction.", nullptr },
    { DISPID_ListedEntryKey, u"ListedEntryKey", MemberKind::PropertyGetOnly,
        u"The key of the entry ItemFound is raised for.", nullptr },
    { DISPID_NumCacheEntries, u"NumCacheEntries", MemberKind::PropertyGetOnly, u"", nullptr },
    { DISPID_GetCacheURLList, u"GetCacheURLList", MemberKind::Method, u"", nullptr },
    { DISPID_OfflineEntry, u"OfflineEntry", MemberKind::Property,
        u"Determines if the \"OfflineEntry\" cache type is returned.", &TypeSelection::offlineEntry },
    { DISPID_OnlineEntry, u"OnlineEntry", MemberKind::Property,
        u"Determines if the \"OnlineEntry\" cache type is returned.", &TypeSelection::onlineEntry },
    { DISPID_StickyEntry, u"StickyEntry", MemberKind::Property,
        u"Determines if the \"StickyEntry\" cache type is returned.", &TypeSelection::stickyEntry },
    { DISPID_SparseEntry, u"SparseEntry", MemberKind::Property,
        u"Determines if the \"SparseEntry\" cache type is returned.", &TypeSelection::sparseEntry },
    { DISPID_Cookies, u"Cookies", MemberKind::Property, u"Determines if the \"Cookie\" cache type is returned. ",
        &TypeSelection::cookies },
    { DISPID_VisitedHistory, u"VisitedHistory", MemberKind::Property,
        u"Determines if the \"VisitedHistory\" cache type is returned.", &TypeSelection::visitedHistory },
    { DISPID_EditedEntry, u"EditedEntry", MemberKind::Property,
        u"Determines if the \"EditedEntry\" cache type is returned.", &TypeSelection::editedEntry },
};

// The persisted keys, in the order they are read and written.
constexpr struct {
    const char16_t *key;
    VariantBool TypeSelection::*property;
} kPersisted[] = {
    { u"EditedEntry", &TypeSelection::editedEntry },
    { u"OfflineEntry", &TypeSelection::offlineEntry },
    { u"OnlineEntry", &TypeSelection::onlineEntry },
    { u"StickyEntry", &TypeSelection::stickyEntry },
    { u"SparseEntry", &TypeSelection::sparseEntry },
    { u"Cookies", &TypeSelection::cookies },
    { u"VisitedHistory", &TypeSelection::visitedHistory },
};

// Null for an identifier outside the table, which the callers answer with DISP_E_MEMBERNOTFOUND.
const Member *findMember(DispId id)
{
    for (const Member &m : kMembers) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

QString qstring(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

Nimbrel *Nimbrel::create()
{
    return new Nimbrel();
}

Nimbrel::Nimbrel()
{
    ++g_liveObjects;
}

// Gives back the reference SetEventSink took on the sink.
Nimbrel::~Nimbrel()
{
    if (m_events != nullptr)
        m_events->Release();
    --g_liveObjects;
}

std::uint32_t Nimbrel::liveObjects()
{
    return g_liveObjects;
}

HResult Nimbrel::QueryInterface(const com::Guid &riid, void **object)
{
    if (object == nullptr)
        return com::E_POINTER;
    // IUnknown is answered through the IDispatch base, so each query for it gives the same
    // pointer, as COM identity requires.
    if (riid == com::IUnknown::iid || riid == com::IDispatch::iid) {
        *object = static_cast<com::IDispatch *>(this);
    } else if (riid == com::IControl::iid) {
        *object = static_cast<com::IControl *>(this);
    } else {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // This reference belongs to the caller, who must Release it.
    AddRef();
    return com::S_OK;
}

std::uint32_t Nimbrel::AddRef()
{
    return ++m_refs;
}

std::uint32_t Nimbrel::Release()
{
    // The count is kept in a local because m_refs is gone once the object has deleted itself.
    const std::uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HResult Nimbrel::GetIDsOfNames(std::u16string_view name, DispId *id)
{
    if (id == nullptr)
        return com::E_POINTER;
    const QString wanted = qstring(name);
    // Case is ignored, so "cookies" finds Cookies. An unknown name also sets the identifier to -1.
    for (const Member &m : kMembers) {
        if (wanted.compare(qstring(m.name), Qt::CaseInsensitive) == 0) {
            *id = m.id;
            return com::S_OK;
        }
    }
    *id = -1;
    return com::DISP_E_UNKNOWNNAME;
}

HResult Nimbrel::GetDocumentation(DispId id, std::u16string *name, std::u16string *helpText)
{
    const Member *member = findMember(id);
    if (member == nullptr)
        return com::DISP_E_MEMBERNOTFOUND;
    // Either output may be null when the caller wants only the other.
    if (name != nullptr)
        *name = member->name;
    if (helpText != nullptr)
        *helpText = member->helpText;
    return com::S_OK;
}

// The member is resolved first, then the call kind, the argument count and the argument types, so
// a malformed call fails before anything is changed. A null result is allowed: a method still does
// its work and the answer is dropped.
HResult Nimbrel::Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant *result)
{
    const Member *member = findMember(id);
    if (member == nullptr)
        return com::DISP_E_MEMBERNOTFOUND;

    switch (member->kind) {
    case MemberKind::Method:
        if (kind != InvokeKind::Method)
            return com::DISP_E_MEMBERNOTFOUND;
        if (id == DISPID_DeleteCacheEntry) {
            if (args.size() != 1)
                return com::DISP_E_BADPARAMCOUNT;
            if (args[0].type() != com::VarType::String && args[0].type() != com::VarType::StringRef)
                return com::DISP_E_TYPEMISMATCH;
            DeleteCacheEntry(args[0].text()); // passed by value: the caller's text is not touched
            return com::S_OK;
        }
        if (id == DISPID_DeleteListedEntry) {
            // The key is optional: without it, every entry of the address in the row's store.
            if (args.size() != 2 && args.size() != 3)
                return com::DISP_E_BADPARAMCOUNT;
            for (const Variant &arg : args) {
                if (arg.type() != com::VarType::String && arg.type() != com::VarType::StringRef)
                    return com::DISP_E_TYPEMISMATCH;
            }
            const DeleteResult answer
                = DeleteListedEntry(args[0].text(), args[1].text(), args.size() == 3 ? args[2].text() : u"");
            if (result != nullptr)
                *result = Variant::fromInt32(answer);
            return com::S_OK;
        }
        if (id == DISPID_DeleteListedEntries)
            return invokeDeleteListedEntries(args, result);
        if (!args.empty())
            return com::DISP_E_BADPARAMCOUNT;
        if (id == DISPID_CancelDeletion) {
            CancelDeletion();
            return com::S_OK;
        }
        {
            // Reached by elimination, for GetCacheURLList. A new method needs its own branch
            // above, or calling it without arguments would start a listing.
            const std::int32_t count = GetCacheURLList();
            if (result != nullptr)
                *result = Variant::fromInt32(count);
        }
        return com::S_OK;

    case MemberKind::PropertyGetOnly:
        if (kind != InvokeKind::PropertyGet)
            return com::DISP_E_MEMBERNOTFOUND;
        if (!args.empty())
            return com::DISP_E_BADPARAMCOUNT;
        // The key is filled only while GetCacheURLList raises ItemFound; at other times
        // ListedEntryKey answers an empty string.
        if (result != nullptr) {
            *result = id == DISPID_ListedEntryKey ? Variant::fromString(m_listedKey)
                                                  : Variant::fromInt32(NumCacheEntries());
        }
        return com::S_OK;

    case MemberKind::Property:
        if (kind == InvokeKind::PropertyGet) {
            if (!args.empty())
                return com::DISP_E_BADPARAMCOUNT;
            if (result != nullptr)
                *result = Variant::fromBool(m_properties.*(member->property));
            return com::S_OK;
        }
        if (kind == InvokeKind::PropertyPut) {
            if (args.size() != 1)
                return com::DISP_E_BADPARAMCOUNT;
            // A Boolean argument is kept as given; other values convert as the language converts them.
            const std::optional<VariantBool> vNewValue
                = args[0].type() == com::VarType::Bool ? args[0].boolValue() : com::toBoolean(args[0]);
            // A value that does not convert leaves the property as it was.
            if (!vNewValue)
                return com::DISP_E_TYPEMISMATCH;
            m_properties.*(member->property) = *vNewValue;
            return com::S_OK;
        }
        return com::DISP_E_MEMBERNOTFOUND;
    }
    return com::DISP_E_MEMBERNOTFOUND;
}

HResult Nimbrel::SetEventSink(com::IDispatch *sink)
{
    // The new sink is referenced before the old one is released, so setting the same sink again
    // cannot drop its last reference in between. A null sink turns events off.
    if (sink != nullptr)
        sink->AddRef();
    if (m_events != nullptr)
        m_events->Release();
    m_events = sink;
    return com::S_OK;
}

HResult Nimbrel::ReadProperties(com::IPropertyBag *bag)
{
    if (bag == nullptr)
        return com::E_POINTER;
    const Variant defaultValue = Variant::fromBool(com::VARIANT_FALSE);
    // Each flag is stored as soon as it is read, so a failure midway keeps the earlier ones: if
    // StickyEntry fails, EditedEntry, OfflineEntry and OnlineEntry already hold their new values.
    for (const auto &persisted : kPersisted) {
        Variant value;
        const HResult hr = bag->Read(persisted.key, &value, &defaultValue);
        if (com::failed(hr))
            return hr;
        const std::optional<VariantBool> flag
            = value.type() == com::VarType::Bool ? value.boolValue() : com::toBoolean(value);
        if (!flag)
            return com::DISP_E_TYPEMISMATCH;
        m_properties.*(persisted.property) = *flag;
    }
    return com::S_OK;
}

HResult Nimbrel::WriteProperties(com::IPropertyBag *bag)
{
    if (bag == nullptr)
        return com::E_POINTER;
    for (const auto &persisted : kPersisted) {
        // Stops at the first key the bag refuses; those before it have been written.
        const HResult hr = bag->Write(persisted.key, Variant::fromBool(m_properties.*(persisted.property)));
        if (com::failed(hr))
            return hr;
    }
    return com::S_OK;
}

HResult Nimbrel::SetExtent(std::int32_t width, std::int32_t height)
{
    // The host gets S_OK even though its size is not kept; GetExtent tells the size in force.
    setSize(width, height);
    return com::S_OK;
}

HResult Nimbrel::GetExtent(std::int32_t *width, std::int32_t *height)
{
    if (width == nullptr || height == nullptr)
        return com::E_POINTER;
    *width = m_width;
    *height = m_height;
    return com::S_OK;
}

// Stores the size and calls Resize, which calls back here; the early return for an unchanged size
// ends that recursion. Asked for 600 x 300, it stores that, Resize makes it 480 x 300 and then 480
// x 480, and the remaining calls find nothing to do.
void Nimbrel::setSize(std::int32_t width, std::int32_t height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    Resize();
}

// Whatever size the host asks for, the control takes its picture's size. Each
// change raises Resize again, which then finds nothing to change.
void Nimbrel::Resize()
{
    setSize(kImageWidth, m_height);
    setSize(m_width, kImageHeight);
}

void Nimbrel::DeleteCacheEntry(const std::u16string &sCacheEntry)
{
    const std::string url = plat::systemAnsiCodePage().fromUtf16(sCacheEntry);
    // The API's answer is dropped here, so Invoke reports S_OK whether or not an entry was
    // deleted.
    m_api->deleteEntry(url.c_str());
}

namespace {

DeleteResult resultOf(urlcache::DeleteOutcome outcome)
{
    switch (outcome) {
    case urlcache::DeleteOutcome::Deleted:
        return DeleteDone;
    case urlcache::DeleteOutcome::NotFound:
        return DeleteNotFound;
    case urlcache::DeleteOutcome::InUse:
        return DeleteRefused;
    case urlcache::DeleteOutcome::Failed:
        return DeleteFailed;
    case urlcache::DeleteOutcome::PartlyDeleted:
        return DeletePartly;
    }
    // Reached only by a value none of the cases names, which then counts as a failure.
    return DeleteFailed;
}

} // namespace

HResult Nimbrel::invokeDeleteListedEntries(std::span<Variant> args, Variant *result)
{
    if (args.size() % 3 != 0)
        return com::DISP_E_BADPARAMCOUNT;
    // All rows are checked and gathered before the deletion starts, so a wrong type in the last
    // row means that no row is deleted. Six arguments make two rows, the second from args[3] to
    // args[5].
    std::vector<ListedRowText> rows;
    rows.reserve(args.size() / 3);
    for (std::size_t i = 0; i < args.size(); i += 3) {
        for (std::size_t j = i; j < i + 3; ++j) {
            if (args[j].type() != com::VarType::String && args[j].type() != com::VarType::StringRef)
                return com::DISP_E_TYPEMISMATCH;
        }
        rows.push_back({ args[i].text(), args[i + 1].text(), args[i + 2].text() });
    }
    const std::vector<DeleteResult> answers = DeleteListedEntries(rows);
    if (result != nullptr) {
        // Rows that were deleted, not found and not reached give "015". One character a row is
        // enough only while DeleteResult stays within 0 to 9.
        std::u16string text(answers.size(), u'0');
        for (std::size_t i = 0; i < answers.size(); ++i)
            text[i] = static_cast<char16_t>(u'0' + answers[i]);
        *result = Variant::fromString(std::move(text));
    }
    return com::S_OK;
}

std::vector<DeleteResult> Nimbrel::DeleteListedEntries(std::span<const ListedRowText> rows)
{
    // Forgets a cancellation that came before this call, so it stops only a deletion already under
    // way.
    m_cancelDeletion = false;
    // The texts in the code page the API takes, kept alive for the whole call.
    const plat::AnsiCodePage &codePage = plat::systemAnsiCodePage();
    std::vector<std::string> texts;
    texts.reserve(rows.size() * 3);
    for (const ListedRowText &row : rows) {
        texts.push_back(codePage.fromUtf16(row.address));
        texts.push_back(codePage.fromUtf16(row.name));
        texts.push_back(codePage.fromUtf16(row.key));
    }
    // The entries only point into texts, which must therefore not grow or change until the API
    // call returns. Row k uses texts 3k to 3k + 2.
    std::vector<plat::LISTED_URL_CACHE_ENTRY> entries;
    entries.reserve(rows.size());
    for (std::size_t i = 0; i < texts.size(); i += 3)
        entries.push_back({ texts[i].c_str(), texts[i + 1].c_str(), texts[i + 2].c_str() });

    using Clock = std::chrono::steady_clock;
    constexpr auto kProgressEvery = std::chrono::milliseconds(100);
    // The first call is told at once: the host learns the count of rows in all.
    Clock::time_point lastRaised = Clock::now() - kProgressEvery;
    // The API passes in how many rows are answered and how many there are; the value returned
    // tells it whether to go on.
    const auto progress = [&](std::size_t answered, std::size_t total) {
        const Clock::time_point now = Clock::now();
        // Calls at 0, 40, 90 and 130 ms raise the event at 0 and 130 only. The call that finds
        // every row answered is let through however soon it comes.
        if (answered == total || now - lastRaised >= kProgressEvery) {
            lastRaised = now;
            raiseDeletionProgress(answered, total);
        }
        // Read after the event is raised, so a cancellation made by its handler counts at once.
        return !m_cancelDeletion.load();
    };
    const std::vector<std::optional<urlcache::DeleteOutcome>> outcomes = m_api->deleteListedEntries(entries, progress);
    std::vector<DeleteResult> answers;
    answers.reserve(outcomes.size());
    // An outcome without a value marks a row the deletion did not get to.
    for (const std::optional<urlcache::DeleteOutcome> &outcome : outcomes)
        answers.push_back(outcome ? resultOf(*outcome) : DeleteNotReached);
    m_cancelDeletion = false;
    return answers;
}

DeleteResult Nimbrel::DeleteListedEntry(
    const std::u16string &sCacheEntry, const std::u16string &sName, const std::u16string &sKey)
{
    // The converted texts are held in locals because the API is given bare pointers, which must
    // stay valid until it returns.
    const plat::AnsiCodePage &codePage = plat::systemAnsiCodePage();
    const std::string url = codePage.fromUtf16(sCacheEntry);
    const std::string localFile = codePage.fromUtf16(sName);
    const std::string key = codePage.fromUtf16(sKey);
    return resultOf(m_api->deleteListedEntry(url.c_str(), localFile.c_str(), key.c_str()));
}

void Nimbrel::readListedKey(plat::HANDLE handle)
{
    m_listedKey.clear();
    // Most entries have no key: the probe alone tells, with a size of one byte.
    plat::DWORD size = 0;
    // The key is fetched only when the probe fails for lack of room and asks for more than the
    // terminator: a size of 6 means five characters. Any other answer leaves m_listedKey empty.
    if (m_api->entryKey(handle, nullptr, &size) || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER || size <= 1)
        return;
    std::string key(size, '\0');
    if (m_api->entryKey(handle, key.data(), &size))
        m_listedKey = CopyAnsiString(key.c_str());
}

void Nimbrel::raiseDeletionProgress(std::size_t answered, std::size_t total)
{
    if (m_events == nullptr)
        return;
    // The event carries 32-bit counts, so a larger number is told as 2147483647 instead of
    // wrapping to a negative one.
    const auto clamp = [](std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); };
    Variant args[2] = { Variant::fromInt32(clamp(answered)), Variant::fromInt32(clamp(total)) };
    m_events->Invoke(DISPID_DeletionProgress, InvokeKind::Method, args, nullptr);
}

void Nimbrel::raiseItemFound(std::u16string (&texts)[7])
{
    if (m_events == nullptr)
        return;
    // The arguments refer to the caller's strings, which must outlive the call. A handler may
    // write to them, but the walk does not read them again.
    Variant args[ItemFoundArgumentCount];
    for (int i = 0; i < ItemFoundArgumentCount; ++i)
        args[i] = Variant::fromStringRef(&texts[i]);
    m_events->Invoke(DISPID_ItemFound, InvokeKind::Method, args, nullptr);
}

// Fetches each entry in two calls: one without a buffer to learn its size, one with a block of
// that size. The count returned covers every entry the mask selected, even when no sink is set.
std::int32_t Nimbrel::GetCacheURLList()
{
    // The mask is fixed for the whole walk, whatever a handler changes meanwhile.
    const std::uint32_t mask = GetTypeMask(m_properties);
    std::int32_t count = 0;
    plat::HANDLE handle = nullptr;
    plat::FixedBlock block;

    // Asks the block for its address each time, since prepare replaces the memory for every entry.
    auto fetched = [&]() { return static_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data()); };
    auto prepare = [&](plat::DWORD size) {
        block = plat::FixedBlock::allocate(size);
        // A block smaller than one DWORD could not hold the size word, so it is turned down before
        // the copy.
        if (!block || size < sizeof(plat::DWORD))
            return false;
        std::memcpy(block.data(), &size, sizeof size); // the block size goes in its first word
        return true;
    };

    plat::DWORD size = 0;
    // This probe is expected to fail: ERROR_INSUFFICIENT_BUFFER means there is an entry, and size
    // tells how much room it needs. Any other answer skips the walk and the count stays 0.
    handle = m_api->findFirst(nullptr, nullptr, &size);
    if (handle == nullptr && plat::GetLastError() == plat::ERROR_INSUFFICIENT_BUFFER && prepare(size)) {
        handle = m_api->findFirst(nullptr, fetched(), &size);
        while (handle != nullptr) {
            // Without this check the copy below could read past the end of a short block.
            if (block.size() < sizeof(plat::INTERNET_CACHE_ENTRY_INFOA))
                break;
            plat::INTERNET_CACHE_ENTRY_INFOA record {};
            // Only the fixed part is copied; its string pointers still lead into the block, so the
            // texts must be made before the block is released.
            std::memcpy(&record, block.data(), sizeof record);

            // One shared bit is enough: with a mask of binary 101, type 100 is listed and type 010
            // is passed over.
            if ((mask & record.CacheEntryType) != 0) {
                std::u16string texts[ItemFoundArgumentCount] = {
                    CopyAnsiString(record.lpszLocalFileName),
                    CopyAnsiString(record.lpszSourceUrlName),
                    SizeText(record.dwSizeLow),
                    FormatFileTime(record.ExpireTime),
                    FormatFileTime(record.LastModifiedTime),
                    FormatFileTime(record.LastAccessTime),
                    FormatFileTime(record.LastSyncTime),
                };
                // Must come before the event and before findNext: the handler asks for the key
                // during ItemFound, and the handle still stands at this entry.
                readListedKey(handle);
                raiseItemFound(texts);
                m_listedKey.clear();
                ++count;
            }
            block.release();

            size = 0;
            // The return value is ignored because a call without a buffer cannot deliver the
            // entry; a size still at 0 means there is no next one.
            m_api->findNext(handle, nullptr, &size);
            if (size == 0 || !prepare(size))
                break;
            if (!m_api->findNext(handle, fetched(), &size))
                break;
        }
    }

    // Breaks out of the loop may leave the block held or already released, so both cases arrive
    // here.
    block.release();
    // Each way out of the loop passes here, so a handle that was opened is closed once.
    if (handle != nullptr)
        m_api->findClose(handle);
    // Set only at the end: during the walk it still holds the count of the last finished listing.
    m_lastCount = count;
    return count;
}

} // namespace quillet::nimbrel
