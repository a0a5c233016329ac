#include "kept_entry.h"

#include <urlcache/source/entry_address.h>
#include <urlcache/source/key_description.h>
#include <urlcache/store/stored_content.h>

namespace quillet::keptsites {

namespace {

// Chromium and Firefox write a top-level site as a URL, WebKit as a host.
bool keepsTopLevelSite(const KeptSites &sites, const std::string &site)
{
    return site.find("://") != std::string::npos ? sites.keepsAddress(std::string_view(site)) : sites.keepsHost(site);
}

// Whether the entry's key partitions it under a kept top-level site.
bool keptForItsPartition(const KeptSites &sites, std::string_view key)
{
    if (key.empty())
        return false;
    const std::string partition = urlcache::describeEntryKey(key).partition;
    return !partition.empty() && keepsTopLevelSite(sites, partition);
}

// Whether the cached entry listed at `address` with `localFile` is kept for
// a top-level site that is on the list.
bool keptForItsTopLevelSite(const KeptSites &sites, std::string_view address, const std::string &localFile)
{
    if (localFile.empty() || urlcache::addressKind(address) != urlcache::AddressKind::CachedUrl)
        return false;
    const urlcache::StoredResponseResult response
        = urlcache::openStoredResponse(*urlcache::currentUrlCacheStore(), localFile, address);
    return response && !response->topLevelSite.empty() && keepsTopLevelSite(sites, response->topLevelSite);
}

} // namespace

bool keepsListedEntry(
    const KeptSites &sites, std::string_view address, const std::string &localFile, std::string_view key)
{
    if (sites.isEmpty())
        return false;
    return sites.keepsAddress(address) || keptForItsPartition(sites, key)
        || keptForItsTopLevelSite(sites, address, localFile);
}

bool keepsListedEntry(const KeptSites &sites, QAnyStringView address, const QString &localFile, const QString &key)
{
    if (sites.isEmpty())
        return false;
    if (sites.keepsAddress(address) || keptForItsPartition(sites, key.toStdString()))
        return true;
    const std::string utf8 = address.toString().toStdString();
    return keptForItsTopLevelSite(sites, utf8, localFile.toStdString());
}

} // namespace quillet::keptsites
