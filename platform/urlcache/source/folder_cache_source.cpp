/*
 * Keeps the home, folder and description of a cache folder source, and tells by its path whether a
 * local file belongs to it.
 */
#include "folder_cache_source.h"

#include <urlcache/kit/paths.h>

#include <utility>

namespace quillet::urlcache {

FolderCacheSource::FolderCacheSource(const HomeContext &home, std::string cacheDir, std::string description)
    : m_home(home)
    , m_cacheDir(std::move(cacheDir))
    , m_description(std::move(description))
{
}

bool FolderCacheSource::holdsLocalFile(std::string_view localFileName) const
{
    // The folder's own path is no entry's file.
    return localFileName != m_cacheDir && isWithinFolder(localFileName, m_cacheDir);
}

} // namespace quillet::urlcache
