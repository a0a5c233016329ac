#include "listed_origin.h"

namespace quillet::urlcache {

std::optional<SourceOrigin> originOfListedFile(UrlCacheStore &store, const std::string &localFileName)
{
    if (localFileName.empty())
        return std::nullopt;
    // The sources of the last discovery serve: a row's store does not move
    // while its row is shown, and asking must not cost a discovery.
    for (const std::shared_ptr<CacheSource> &source : store.sourcesForDeletion()) {
        if (source && source->origin().isKnown() && source->holdsLocalFile(localFileName))
            return source->origin();
    }
    return std::nullopt;
}

} // namespace quillet::urlcache
