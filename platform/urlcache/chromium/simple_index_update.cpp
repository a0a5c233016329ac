#include "simple_index_update.h"

#include "chromium_time.h"
#include "simple_index.h"
#include <urlcache/kit/replace_file.h>
#include <urlcache/kit/unique_fd.h>
#include <urlcache/source/address_map.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillet::urlcache::chromium {

namespace {

constexpr const char *kIndexName = "the-real-index";
constexpr const char *kTempName = "temp-index";

std::int64_t micros1601FromNanos(std::int64_t nanos)
{
    return nanos / 1000 + kUnixEpochInChromiumTime;
}

} // namespace

IndexUpdate dropFromSimpleIndex(
    int cacheFolderFd, const std::vector<std::uint64_t> &deletedHashes, std::int64_t folderMtimeBeforeNs)
{
    const UniqueFd indexDir(::openat(cacheFolderFd, "index-dir", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (indexDir.get() < 0 || folderMtimeBeforeNs < 0)
        return IndexUpdate::LeftStale;
    std::optional<SimpleIndex> index = readSimpleIndexFile(indexDir.get(), kIndexName);
    // An index the browser would already have thrown away must stay that way:
    // stamping it fresh would hide entries written after it.
    if (!index || index->cacheLastModified < micros1601FromNanos(folderMtimeBeforeNs))
        return IndexUpdate::LeftStale;

    index->remove(deletedHashes);
    const std::int64_t mtimeNow = folderMtimeNs(cacheFolderFd);
    if (mtimeNow < 0)
        return IndexUpdate::LeftStale;
    index->cacheLastModified = micros1601FromNanos(mtimeNow);

    // The browser's own name for the file it writes first; it leaves none
    // behind when it closes, and one that is there makes this step fail.
    const std::vector<std::uint8_t> bytes = serializeSimpleIndex(*index);
    return replaceFileAt(indexDir.get(), kIndexName, std::as_bytes(std::span(bytes)), kTempName)
        ? IndexUpdate::Updated
        : IndexUpdate::LeftStale;
}

} // namespace quillet::urlcache::chromium
