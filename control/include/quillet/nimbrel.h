#pragma once
// The programming interface of the Nimbrel control, for hosts that create it
// by its component identifier and call it by dispatch identifier.
//
//   auto control = quillet::com::createObject<quillet::com::IDispatch>(quillet::nimbrel::kProgId);
//   control->Invoke(quillet::nimbrel::DISPID_GetCacheURLList, InvokeKind::Method, {}, &count);
//
// DeleteCacheEntry(sCacheEntry) deletes every entry with that address, in
// every browser store of the home and every partition or container of each:
// the same cookie kept by five applications goes from all five, and a cookie
// Firefox keeps once per container or per top-level site goes from every one.
//
// A host that lists rows and deletes the ones its user chose calls
// DeleteListedEntry(sCacheEntry, sName, sKey) instead, with the row's address
// and local file as ItemFound gave them and the key ListedEntryKey answered
// while that ItemFound was raised: it deletes that one entry in its own store,
// and answers a DeleteResult. One store may hold an address several times
// (cookies of Firefox containers and partitions, Chromium's partitioned
// cookies); the key tells them apart, and the others stay. Called with the
// address and local file only, it deletes every entry of that address in that
// one store.
//
// A host that deletes many rows as one action calls
// DeleteListedEntries(sCacheEntry1, sName1, sKey1, sCacheEntry2, ...), three
// strings per row as for DeleteListedEntry, and gets back a string of one
// character per row in order, '0' plus its DeleteResult. The rows of one
// store are deleted together, many in one transaction of a database. Between
// two transactions, on the calling thread, the control raises
// DeletionProgress(rowsAnswered, rowsInAll): before its first transaction,
// then at most about ten times a second, and once at the end. CancelDeletion, from any thread (also from
// within DeletionProgress), stops it before its next transaction: what was
// committed stays deleted, and each row it did not reach answers
// DeleteNotReached, its entry as it was.
//
// Events arrive at the sink handed over with IControl::SetEventSink:
// ItemFound (DISPID_ItemFound) with seven strings passed by reference.

#include "quillet/nimbrel_identity.h"

#include <quillet/com/control.h>
#include <quillet/com/dispatch.h>
#include <quillet/com/module.h>

#include <cstdint>

namespace quillet::nimbrel {

using com::DispId;

// Members of the default interface _Nimbrel.
inline constexpr DispId DISPID_DeleteCacheEntry = 0x60030009;
inline constexpr DispId DISPID_NumCacheEntries = 0x68030007;
inline constexpr DispId DISPID_GetCacheURLList = 0x6003000D;
inline constexpr DispId DISPID_OfflineEntry = 0x68030006;
inline constexpr DispId DISPID_OnlineEntry = 0x68030005;
inline constexpr DispId DISPID_StickyEntry = 0x68030004;
inline constexpr DispId DISPID_SparseEntry = 0x68030003;
inline constexpr DispId DISPID_Cookies = 0x68030002;
inline constexpr DispId DISPID_VisitedHistory = 0x68030001;
inline constexpr DispId DISPID_EditedEntry = 0x68030000;
// Additions to the default interface: the exact deletion of one listed row,
// and, read while ItemFound is raised, the key of the entry it is about (a
// plain ASCII text; empty when its address and local file name it alone).
inline constexpr DispId DISPID_DeleteListedEntry = 0x60030010;
inline constexpr DispId DISPID_ListedEntryKey = 0x68030011;
// Deleting many listed rows as one action, and stopping it.
inline constexpr DispId DISPID_DeleteListedEntries = 0x60030012;
inline constexpr DispId DISPID_CancelDeletion = 0x60030013;

// What DeleteListedEntry answers.
enum DeleteResult : std::int32_t {
    DeleteDone = 0, // the entry is gone
    DeleteNotFound = 1, // its store no longer holds it
    DeleteRefused = 2, // the program that owns its store runs; nothing was changed
    DeleteFailed = 3, // the store could not be changed; nothing was changed
    DeletePartly = 4, // part of it went, part stayed
    DeleteNotReached = 5, // the deletion was cancelled before its turn; nothing was changed
};

// The members of the event interface __Nimbrel.
inline constexpr DispId DISPID_ItemFound = 1;
// DeletionProgress(rowsAnswered As Long, rowsInAll As Long)
inline constexpr DispId DISPID_DeletionProgress = 2;

// Arguments of ItemFound, in order.
enum ItemFoundArgument {
    ArgName,
    ArgInetAddress,
    ArgSize,
    ArgExpires,
    ArgLastModified,
    ArgLastAccessed,
    ArgLastChecked,
    ItemFoundArgumentCount
};

// The misc-status flags the class is registered with.
inline constexpr unsigned kMiscStatus = 0x20591;
// The size the control keeps, in twips, whatever its host asks for.
inline constexpr int kExtentTwips = 480;

} // namespace quillet::nimbrel
