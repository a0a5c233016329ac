#pragma once
// Stream 0 of a cache entry: Chromium's pickled HttpResponseInfo. Only the
// leading fields a listing needs are read (flags, the request and response
// times, the raw response head); what follows them (certificates, peer
// address, ...) is left alone.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillet::urlcache::chromium {

struct ResponseInfo {
    std::uint32_t flags = 0;
    std::uint32_t extraFlags = 0;
    std::int64_t requestTime = 0; // microseconds since 1601
    std::int64_t responseTime = 0; // microseconds since 1601; when last received or validated
    std::string rawHeaders; // status line and headers, each ended by NUL

    bool isTruncated() const { return (flags & kTruncated) != 0; }

    static constexpr std::uint32_t kVersionMask = 0xff;
    static constexpr std::uint32_t kTruncated = 1u << 12;
    static constexpr std::uint32_t kHasExtraFlags = 1u << 31;
    static constexpr std::uint32_t kExtraHasOriginalResponseTime = 1u << 2;
};

// The pickle as stored: u32 payload size, then the payload. Nothing when the
// version is not one Chromium writes or a field runs past the end.
std::optional<ResponseInfo> parseResponseInfo(std::span<const std::uint8_t> pickle);
// The same into `info`, whose texts keep their buffers from call to call; false when unreadable.
bool parseResponseInfo(std::span<const std::uint8_t> pickle, ResponseInfo &info);

} // namespace quillet::urlcache::chromium
