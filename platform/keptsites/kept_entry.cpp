#include "kept_entry.h"

#include <urlcache/source/entry_address.h>
#include <urlcache/store/stored_content.h>

namespace quillet::keptsites {

namespace {

// Whether the cached entry listed at `address` with `localFile` is kept for
// a top-level site that is on the list.
bool keptForItsTopLevelSite(const KeptSites &sites, std::string_view address, const std::string &localFile)
{
    if (localFile.empty() || urlcache::addressKind(address) != urlcache::AddressKind::CachedUrl)
        return false;
    const urlcache::StoredResponseResult response
        = urlcache::openStoredResponse(*urlcache::currentUrlCacheStore(), localFile, address);
    if (!response || response->topLevelSite.empty())
        return false;
    // Chromium and Firefox write the site as a URL, WebKit as a host.
    const std::string &site = response->topLevelSite;
    return site.find("://") != std::string::npos ? sites.keepsAddress(std::string_view(site)) : sites.keepsHost(site);
}

} // namespace

bool keepsListedEntry(const KeptSites &sites, std::string_view address, const std::string &localFile)
{
    if (sites.isEmpty())
        return false;
    return sites.keepsAddress(address) || keptForItsTopLevelSite(sites, address, localFile);
}

bool keepsListedEntry(const KeptSites &sites, QAnyStringView address, const QString &localFile)
{
    if (sites.isEmpty())
        return false;
    if (sites.keepsAddress(address))
        return true;
    const std::string utf8 = address.toString().toStdString();
    return keptForItsTopLevelSite(sites, utf8, localFile.toStdString());
}

} // namespace quillet::keptsites
