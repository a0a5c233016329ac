#pragma once
// What one discovery shares between the engines and the installation bases
// it looks into: the home, the one admission that lets every store in once
// by its real path, the census of the home's folders and the probe that
// looks inside them. Discovery makes one and hands it to each engine in
// turn, so a store reached by two engines, or by two bases, is given once.
// Nothing is kept past the context: the next discovery sees the home anew.

#include "home_census.h"
#include "store_admission.h"
#include <urlcache/kit/folder_probe.h>
#include <urlcache/kit/home_context.h>

#include <string>

namespace quillet::urlcache {

class DiscoveryContext {
public:
    explicit DiscoveryContext(HomeContext home);

    const HomeContext &home() const { return m_admission.home(); }
    StoreAdmission &admission() { return m_admission; }
    HomeCensus &census() { return m_census; }
    FolderProbe &probe() { return m_probe; }

    // The real path of the folder `folder/relative` when it is there and the
    // admission lets it in; empty otherwise.
    std::string admitFolderIn(const std::string &folder, const std::string &relative);
    // The same for a regular file that is the application's own: no link
    // itself (the folders above it may be links).
    std::string admitFileIn(const std::string &folder, const std::string &relative);

private:
    StoreAdmission m_admission;
    HomeCensus m_census;
    FolderProbe m_probe;
};

} // namespace quillet::urlcache
