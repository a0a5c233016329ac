#pragma once
// Whether a deletion leaves the entry of one listed row in place: the one
// question the windows and the command line ask of every row they delete.

#include "kept_sites.h"

#include <QAnyStringView>
#include <QString>

#include <string>
#include <string_view>

namespace quillet::keptsites {

// The row of `address` (UTF-8, as listed) whose local file is `localFile` is
// kept when its address's host belongs to a kept site, or when it is cached
// content its browser keeps for one top-level site (a cache partitioned by
// site) and that site is kept. The second look reads the entry's key from the
// current store; it is taken only when the list is not empty and the address
// alone does not decide.
bool keepsListedEntry(const KeptSites &sites, std::string_view address, const std::string &localFile);
bool keepsListedEntry(const KeptSites &sites, QAnyStringView address, const QString &localFile);

} // namespace quillet::keptsites
