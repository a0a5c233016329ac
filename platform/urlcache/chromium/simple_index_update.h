#pragma once
// Keeps a simple-cache index in step after entry files were deleted (with the
// browser closed). The browser trusts its index only while the folder has not
// changed since the index was written; deleting files changes the folder, so
// without this the browser would rescan the whole folder at its next start.
// The index is rewritten without the deleted entries and stamped with the
// folder's new time, through a temporary file renamed over the old one inside
// `index-dir` (a rename there leaves the cache folder's own time alone).

#include <cstdint>
#include <vector>

namespace quillet::urlcache::chromium {

enum class IndexUpdate {
    Updated,
    LeftStale, // no index, a damaged one, or one already stale: the browser rescans
};

// `cacheFolderFd` is the open cache folder; `folderMtimeBeforeNs` its
// modification time before the deletions, in nanoseconds since 1970.
IndexUpdate dropFromSimpleIndex(
    int cacheFolderFd, const std::vector<std::uint64_t> &deletedHashes, std::int64_t folderMtimeBeforeNs);

} // namespace quillet::urlcache::chromium
