#include <quillet/host/kept_entry.h>

#include <urlcache/source/entry_address.h>
#include <urlcache/source/key_description.h>
#include <urlcache/store/stored_content.h>

namespace quillet::host {

using keptsites::KeptSites;

namespace {

// Chromium and Firefox write a top-level site as a URL, WebKit as a host.
bool keepsTopLevelSite(const KeptSites &sites, const std::string &site)
{
    return site.find("://") != std::string::npos ? sites.keepsAddress(std::string_view(site)) : sites.keepsHost(site);
}

// Whether the entry's key names a kept host (the cookie's own host, never
// read back from its address), or partitions it under a kept top-level site.
// Without a host in the key, the address's host decides.
bool keptForItsKey(const KeptSites &sites, std::string_view address, std::string_view key)
{
    const urlcache::KeyDescription description = urlcache::describeEntryKey(key);
    if (!description.partition.empty() && keepsTopLevelSite(sites, description.partition))
        return true;
    if (description.host.empty())
        return sites.keepsAddress(address);
    std::string_view host = description.host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return sites.keepsHost(host);
}

// Whether the cached entry listed at `address` with `localFile` is kept for
// a top-level site that is on the list.
bool keptForItsTopLevelSite(const KeptSites &sites, std::string_view address, const std::string &localFile)
{
    const std::shared_ptr<urlcache::UrlCacheStore> store = urlcache::currentUrlCacheStore();
    if (!store || localFile.empty() || urlcache::addressKind(address) != urlcache::AddressKind::CachedUrl)
        return false;
    const urlcache::StoredResponseResult response = urlcache::openStoredResponse(*store, localFile, address);
    return response && !response->topLevelSite.empty() && keepsTopLevelSite(sites, response->topLevelSite);
}

} // namespace

bool keepsListedEntry(
    const KeptSites &sites, std::string_view address, const std::string &localFile, std::string_view key)
{
    if (sites.isEmpty())
        return false;
    return keptForItsKey(sites, address, key) || keptForItsTopLevelSite(sites, address, localFile);
}

bool keepsListedEntry(const KeptSites &sites, QAnyStringView address, const QString &localFile, const QString &key)
{
    if (sites.isEmpty())
        return false;
    // Most rows have no key: their address is looked at without a conversion first.
    if (key.isEmpty() && sites.keepsAddress(address))
        return true;
    const std::string utf8 = address.toString().toStdString();
    if (!key.isEmpty() && keptForItsKey(sites, utf8, key.toStdString()))
        return true;
    return keptForItsTopLevelSite(sites, utf8, localFile.toStdString());
}

} // namespace quillet::host
