/*
 * Turns parsed simple-cache files into what a reader of the body needs: the response head and a
 * list of pieces, each saying where its bytes lie in the file and in the resource. An ordinary
 * entry gives at most one piece, while a sparse file gives one for each non-empty range, sorted
 * and checked for overlap.
 */
#include "simple_response.h"

#include "response_info_pickle.h"
#include "simple_sparse.h"

#include <algorithm>
#include <cstdint>

namespace quillet::urlcache::chromium {

SimpleResponseResult readSimpleResponse(const ByteSource &entryFile, std::string &key)
{
    SimpleEntryFile parsed;
    if (SimpleFileResult result = parseSimpleEntry(entryFile, parsed); !result)
        return result.failure();
    ResponseInfo info;
    if (!parseResponseInfo(
            std::span(reinterpret_cast<const std::uint8_t *>(parsed.stream0.data()), parsed.stream0.size()), info))
        return SimpleEntryError::BadStream0Crc;
    // The caller's key is replaced only once both the entry and its response info have parsed; a
    // failure leaves it as it was.
    key = std::move(parsed.key);
    ResponseLayout layout;
    layout.head = std::move(info.rawHeaders);
    layout.truncated = info.isTruncated();
    // An empty body adds no piece, so the layout then carries the head alone.
    if (parsed.bodySize > 0)
        layout.pieces.push_back({ parsed.bodyOffset, 0, parsed.bodySize });
    return layout;
}

SimpleFileResult readSimpleSparseRanges(
    const ByteSource &sparseFile, const std::string &key, std::vector<BodyPiece> &ranges)
{
    SimpleSparseFile sparse;
    // parseSimpleSparse appends to the vector, so leftovers from an earlier call would mix with
    // this file's ranges.
    ranges.clear();
    if (SimpleFileResult result = parseSimpleSparse(sparseFile, sparse, false, &ranges); !result)
        return result;
    if (sparse.key != key)
        return SimpleEntryError::BadKeyHash;
    // Stored offsets are arbitrary 64-bit values; this makes sure that offset plus length cannot
    // wrap for whoever adds them later.
    const bool endsFit = std::all_of(ranges.begin(), ranges.end(),
        [](const BodyPiece &range) { return range.resourceOffset <= UINT64_MAX - range.length; });
    if (!endsFit)
        return SimpleEntryError::BadStreamSize;
    std::sort(ranges.begin(), ranges.end(),
        [](const BodyPiece &a, const BodyPiece &b) { return a.resourceOffset < b.resourceOffset; });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        // Sorting makes the difference non-negative. After a range at 0 of length 100, one at 100
        // passes, but one at 90 overlaps, as 90 < 100.
        if (ranges[i].resourceOffset - ranges[i - 1].resourceOffset < ranges[i - 1].length)
            return SimpleEntryError::BadStreamSize;
    }
    return {};
}

} // namespace quillet::urlcache::chromium
