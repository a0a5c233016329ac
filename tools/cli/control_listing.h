#pragma once
// Lists through the Nimbrel control, as the windows do: the type properties
// set by dispatch identifier, GetCacheURLList called, one row per ItemFound.
// Each row keeps the control's seven texts (the Name cut to its file-name
// part, as the lists show it) and, when asked, the store entry it was made from.

#include "observed_store.h"

#include <quillet/com/dispatch.h>
#include <rows/cache_row.h>
#include <wildcard/row_matcher.h>

#include <array>
#include <functional>
#include <optional>

namespace quillet::cli {

struct ListedRow {
    rows::CacheRowTexts texts;
    QStringView localPath; // the full path the control reported as sName
    QStringView key; // what tells the entry from others of its address in its store, as the control gave it
    const ObservedEntry *entry; // null when not asked for, or not found
    const std::string *jsonExtra = nullptr; // more members for the row's JSON object, when any
};

// The Find window's search: the pattern built from the text and the options,
// matched against the address or the name.
class RowFilter {
public:
    // Returns an empty text when the pattern is valid, else what is wrong with it.
    QString compile(const QString &text, bool matchWholeString, bool caseSensitive);
    bool matches(const rows::CacheRowTexts &texts);

private:
    plat::RowMatcher m_matcher;
    bool m_upperCase = true;
};

// Creates the control by its component identifier; null with `error` set when it cannot.
com::ComPtr<com::IDispatch> createControl(QString *error);

// Sets the control's seven type properties, True for the ones chosen.
bool setTypeProperties(com::IDispatch &control, const std::array<bool, 7> &types);

struct ListingSettings {
    RowFilter *filter = nullptr; // null: every row
    ObservedStore *store = nullptr; // pairs rows with their entries when set (and keeping them)
    std::function<void(int rowsSeen)> progress; // called now and then while listing
};

// Lists and hands each kept row to `handler`. Returns the control's count
// (every ItemFound, kept or not).
std::int32_t listRows(const com::ComPtr<com::IDispatch> &control, const ListingSettings &settings,
    const std::function<void(const ListedRow &)> &handler);

} // namespace quillet::cli
