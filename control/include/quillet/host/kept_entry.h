#pragma once
// Whether a deletion leaves the entry of one listed row in place: the one
// question the windows and the command line ask of every row they delete.

#include <keptsites/kept_sites.h>

#include <QAnyStringView>
#include <QString>

#include <string>
#include <string_view>

namespace quillet::host {

// The row of `address` (UTF-8, as listed) whose local file is `localFile` and
// whose key is `key` (as the control gave it) is kept when its address's host
// belongs to a kept site, whatever its partition; when its key partitions it
// under a kept top-level site (a cookie of a frame of another site); or when
// it is cached content its browser keeps for one top-level site (a cache
// partitioned by site) and that site is kept. The last look reads the entry's
// cache key from the store `main` showed; it is taken only when the list is not
// empty and neither the address nor the key decides.
bool keepsListedEntry(const keptsites::KeptSites &sites, std::string_view address, const std::string &localFile,
    std::string_view key = {});
bool keepsListedEntry(
    const keptsites::KeptSites &sites, QAnyStringView address, const QString &localFile, const QString &key = {});

} // namespace quillet::host
