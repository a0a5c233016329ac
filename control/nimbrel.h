#pragma once
// The Nimbrel control: lists the URL cache entries whose type matches its
// seven Boolean properties, raising ItemFound with seven texts per entry, and
// deletes entries by address. It has no user interface at run time.

#include "basMain.h"
#include "type_mask.h"
#include <quillet/nimbrel.h>

#include <quillet/com/control.h>
#include <quillet/com/dispatch.h>

#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace quillet::nimbrel {

// One listed row as ItemFound and ListedEntryKey gave it.
struct ListedRowText {
    std::u16string address;
    std::u16string name;
    std::u16string key;
};

class Nimbrel final : public com::IDispatch, public com::IControl {
public:
    // A new instance with one reference held by the caller.
    static Nimbrel *create();

    // IUnknown
    com::HResult QueryInterface(const com::Guid &riid, void **object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // IDispatch
    com::HResult GetIDsOfNames(std::u16string_view name, com::DispId *id) override;
    com::HResult Invoke(
        com::DispId id, com::InvokeKind kind, std::span<com::Variant> args, com::Variant *result) override;
    com::HResult GetDocumentation(com::DispId id, std::u16string *name, std::u16string *helpText) override;

    // IControl
    com::HResult SetEventSink(com::IDispatch *sink) override;
    com::HResult ReadProperties(com::IPropertyBag *bag) override;
    com::HResult WriteProperties(com::IPropertyBag *bag) override;
    com::HResult SetExtent(std::int32_t width, std::int32_t height) override;
    com::HResult GetExtent(std::int32_t *width, std::int32_t *height) override;

    // The members of the default interface.
    void DeleteCacheEntry(const std::u16string &sCacheEntry);
    // Deletes the entry of one listed row only: its address in the store of
    // its local file, with its key when one is given.
    DeleteResult DeleteListedEntry(
        const std::u16string &sCacheEntry, const std::u16string &sName, const std::u16string &sKey = {});
    // Deletes the entries of many listed rows as one action, raising
    // DeletionProgress between its transactions; answers per row, in order.
    std::vector<DeleteResult> DeleteListedEntries(std::span<const ListedRowText> rows);
    // Stops the running DeleteListedEntries before its next transaction; safe from any thread.
    void CancelDeletion() { m_cancelDeletion = true; }
    // The key of the entry the ItemFound being raised is about; empty otherwise.
    const std::u16string &ListedEntryKey() const { return m_listedKey; }
    std::int32_t NumCacheEntries() const { return m_lastCount; }
    std::int32_t GetCacheURLList();
    const TypeSelection &properties() const { return m_properties; }
    TypeSelection &properties() { return m_properties; }

    // The URL cache functions the control calls; the system's unless replaced.
    void useUrlCacheFunctions(const UrlCacheFunctions &functions) { m_api = &functions; }

    // Objects alive in this library, for DllCanUnloadNow.
    static std::uint32_t liveObjects();

private:
    Nimbrel();
    ~Nimbrel();

    void raiseItemFound(std::u16string (&texts)[7]);
    void raiseDeletionProgress(std::size_t answered, std::size_t total);
    com::HResult invokeDeleteListedEntries(std::span<com::Variant> args, com::Variant *result);
    // Reads the key of the entry the walk `handle` delivered last into m_listedKey.
    void readListedKey(plat::HANDLE handle);
    void setSize(std::int32_t width, std::int32_t height);
    void Resize();

    std::atomic<std::uint32_t> m_refs { 1 };
    const UrlCacheFunctions *m_api = &systemUrlCacheFunctions();
    std::int32_t m_lastCount = 0;
    std::u16string m_listedKey;
    std::atomic<bool> m_cancelDeletion { false };
    TypeSelection m_properties;
    com::IDispatch *m_events = nullptr; // holds one reference while set
    std::int32_t m_width = 0; // twips
    std::int32_t m_height = 0; // twips
};

} // namespace quillet::nimbrel
