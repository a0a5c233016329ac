#pragma once
// The content codings of an HTTP response (its Content-Encoding header), in
// the order the server applied them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

enum class ContentCoding { Gzip, Deflate, Brotli, Zstd };

struct ContentCodings {
    std::vector<ContentCoding> applied; // identity is left out
    std::string unknown; // the first coding this reader does not know; empty when all are known
};

// Parses a Content-Encoding value: codings separated by commas, compared
// without regard to case; "identity" and empty items add nothing; "x-gzip"
// is gzip.
ContentCodings parseContentCodings(std::string_view header);

const char *contentCodingName(ContentCoding coding);

} // namespace quillet::urlcache
