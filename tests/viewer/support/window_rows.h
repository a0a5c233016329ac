#pragma once
// What the window tests share: a window's action by name, the main window
// listing every kind of entry, and the rows of a list as (address, local
// file) pairs, which tell entries of different stores apart.

#include "cache_list_model.h"
#include "frmMain.h"

#include <quillet/nimbrel.h>

#include <QAction>
#include <QSet>
#include <QString>
#include <QWidget>

#include <span>
#include <utility>

namespace quillet::test_support {

using Row = std::pair<QString, QString>;

inline QAction *action(const QWidget &window, const char *name)
{
    return window.findChild<QAction *>(QString::fromLatin1(name));
}

// Every kind of entry: with no type chosen the control lists the store's default set.
inline void listEveryKind(viewer::frmMain &window)
{
    for (const com::DispId id : { nimbrel::DISPID_EditedEntry, nimbrel::DISPID_OfflineEntry,
             nimbrel::DISPID_OnlineEntry, nimbrel::DISPID_StickyEntry, nimbrel::DISPID_SparseEntry,
             nimbrel::DISPID_Cookies, nimbrel::DISPID_VisitedHistory }) {
        com::Variant off = com::Variant::fromBool(com::VARIANT_FALSE);
        window.Nimbrel1()->Invoke(id, com::InvokeKind::PropertyPut, std::span(&off, 1), nullptr);
    }
    window.GetCache();
}

inline QSet<Row> rows(const viewer::CacheListModel &list)
{
    QSet<Row> all;
    for (int row = 0; row < list.rowCount(); ++row)
        all.insert({ list.text(row, viewer::CacheListModel::InternetAddress), list.localPath(row) });
    return all;
}

} // namespace quillet::test_support
