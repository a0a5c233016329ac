/*
 * Joins the probe's check to the admission: a path reaches admit() only when the probe finds the
 * wanted kind there, and an empty result means that one of the two refused it.
 */
#include "discovery_context.h"

#include <utility>

namespace quillet::urlcache {

// `home` is moved from by the time the census is built, so that reads the admission's copy:
// m_admission must stay declared before m_census.
DiscoveryContext::DiscoveryContext(HomeContext home)
    : m_admission(std::move(home))
    , m_census(m_admission.home())
{
}

std::string DiscoveryContext::admitFolderIn(const std::string &folder, const std::string &relative)
{
    // The probe's glance first: most names asked about hold no store.
    return m_probe.isFolder(folder, relative) ? m_admission.admit(folder + '/' + relative) : std::string();
}

std::string DiscoveryContext::admitFileIn(const std::string &folder, const std::string &relative)
{
    return m_probe.isPlainFile(folder, relative) ? m_admission.admit(folder + '/' + relative) : std::string();
}

} // namespace quillet::urlcache
