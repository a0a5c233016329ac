#include "response_info_pickle.h"

#include "little_endian.h"
#include "pickle_reader.h"

namespace quillet::urlcache {

namespace {

// The only version current Chromium reads and writes.
constexpr std::uint32_t kResponseInfoVersion = 3;

} // namespace

std::optional<ResponseInfo> parseResponseInfo(std::span<const std::uint8_t> pickle)
{
    if (pickle.size() < 4)
        return std::nullopt;
    const std::uint32_t payloadSize = loadLe32(pickle.data());
    if (payloadSize > pickle.size() - 4)
        return std::nullopt;
    PickleReader reader(pickle.subspan(4, payloadSize));

    ResponseInfo info;
    if (!reader.readUInt32(info.flags) || (info.flags & ResponseInfo::kVersionMask) != kResponseInfoVersion)
        return std::nullopt;
    if ((info.flags & ResponseInfo::kHasExtraFlags) != 0 && !reader.readUInt32(info.extraFlags))
        return std::nullopt;
    if (!reader.readInt64(info.requestTime) || !reader.readInt64(info.responseTime))
        return std::nullopt;
    if ((info.extraFlags & ResponseInfo::kExtraHasOriginalResponseTime) != 0) {
        std::int64_t originalResponseTime = 0;
        if (!reader.readInt64(originalResponseTime))
            return std::nullopt;
    }
    std::string_view headers;
    if (!reader.readString(headers))
        return std::nullopt;
    info.rawHeaders = std::string(headers);
    return info;
}

} // namespace quillet::urlcache
