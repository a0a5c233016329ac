/*
 * Asks the sources in turn for the response of a listed entry and labels the one found with where
 * it came from. Addresses of another kind than cached URLs are turned away before the sources are
 * gathered.
 */
#include "stored_content.h"

namespace quillet::urlcache {

StoredResponseResult openStoredResponse(UrlCacheStore &store, const std::string &localFileName, std::string_view url)
{
    if (addressKind(url) != AddressKind::CachedUrl)
        return StoredResponseError::NoContent;
    for (const std::shared_ptr<CacheSource> &source : store.sources()) {
        if (!source || !source->holdsAddressKind(AddressKind::CachedUrl))
            continue;
        StoredResponseResult result = source->openStoredResponse(localFileName, url);
        if (result && source->origin().isKnown()) {
            result->application = source->origin().applicationText();
            result->profile = source->origin().profile;
            result->store = source->origin().store;
        } else if (result) {
            result->application = source->description();
        }
        // Only NotHere passes the question to the next source; another failure ends the search and
        // reaches the caller.
        if (result || result.failure().kind != StoredResponseError::NotHere)
            return result;
    }
    return StoredResponseError::NoContent;
}

} // namespace quillet::urlcache
