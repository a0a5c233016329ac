/*
 * Turns an entry's key into the parts a user can read and joins them into one line. The overload
 * taking a store looks for the source that holds the row's local file, then hands over to the
 * overload taking a source. That one parses the key and settles the container's name, so summary()
 * needs no source.
 */
#include "listed_key.h"

namespace quillet::urlcache {

std::string ListedKey::summary() const
{
    std::string line;
    // The separator goes in only once the line has text, so a key with just a partition gets no
    // stray dot.
    const auto add = [&line](std::string_view part) {
        if (!line.empty())
            line += " \u00b7 ";
        line += part;
    };
    if (!description.partition.empty())
        add("Partitioned under " + description.partition);
    if (!container.empty())
        add("Container: " + container);
    if (description.privateBrowsing)
        add("Private browsing");
    for (const std::string &other : description.others)
        add(other);
    return line;
}

ListedKey describeListedKey(const CacheSource *source, std::string_view key)
{
    ListedKey listed { describeEntryKey(key), {} };
    if (!listed.description.container)
        return listed;
    const std::uint32_t id = *listed.description.container;
    if (std::optional<std::string> name = source != nullptr ? source->containerName(id) : std::nullopt) {
        listed.container = std::move(*name);
        return listed;
    }
    const std::optional<std::string_view> builtIn = builtInContainerName(id);
    listed.container = builtIn ? std::string(*builtIn) : std::to_string(id);
    return listed;
}

ListedKey describeListedKey(UrlCacheStore &store, const std::string &localFileName, std::string_view key)
{
    if (key.empty())
        return {};
    // The sources of the last discovery serve, as for the row's origin.
    for (const std::shared_ptr<CacheSource> &source : store.sourcesForDeletion()) {
        if (source && source->holdsLocalFile(localFileName))
            return describeListedKey(source.get(), key);
    }
    // With no source the key is still described, but its container can only get a built-in name or
    // its number.
    return describeListedKey(nullptr, key);
}

} // namespace quillet::urlcache
