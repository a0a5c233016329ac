/*
 * Reads folder listings on demand and answers later questions from memory, even when the folder
 * has changed since.
 */
#include "home_census.h"

#include <urlcache/kit/paths.h>

#include <algorithm>

namespace quillet::urlcache {

HomeCensus::HomeCensus(const HomeContext &home)
    : m_bases(appBases(home))
{
}

const std::vector<std::string> &HomeCensus::subfolders(const std::string &folder)
{
    // An empty listing is kept too, so a folder without subfolders is not read again.
    const auto [it, added] = m_subfolders.try_emplace(folder);
    if (added && !folder.empty())
        it->second = subfolderNames(folder);
    return it->second;
}

bool HomeCensus::lists(const std::string &folder, const std::string &name)
{
    const std::vector<std::string> &names = subfolders(folder);
    // The binary search needs subfolderNames() to return its names sorted.
    return std::binary_search(names.begin(), names.end(), name);
}

} // namespace quillet::urlcache
