#include "response_info_pickle.h"

#include "little_endian.h"
#include "pickle_reader.h"

namespace quillet::urlcache::chromium {

namespace {

// The only version current Chromium reads and writes.
constexpr std::uint32_t kResponseInfoVersion = 3;

} // namespace

bool parseResponseInfo(std::span<const std::uint8_t> pickle, ResponseInfo &info)
{
    if (pickle.size() < 4)
        return false;
    const std::uint32_t payloadSize = loadLe32(pickle.data());
    if (payloadSize > pickle.size() - 4)
        return false;
    PickleReader reader(pickle.subspan(4, payloadSize));

    info.extraFlags = 0;
    if (!reader.readUInt32(info.flags) || (info.flags & ResponseInfo::kVersionMask) != kResponseInfoVersion)
        return false;
    if ((info.flags & ResponseInfo::kHasExtraFlags) != 0 && !reader.readUInt32(info.extraFlags))
        return false;
    if (!reader.readInt64(info.requestTime) || !reader.readInt64(info.responseTime))
        return false;
    if ((info.extraFlags & ResponseInfo::kExtraHasOriginalResponseTime) != 0) {
        std::int64_t originalResponseTime = 0;
        if (!reader.readInt64(originalResponseTime))
            return false;
    }
    std::string_view headers;
    if (!reader.readString(headers))
        return false;
    info.rawHeaders.assign(headers);
    return true;
}

std::optional<ResponseInfo> parseResponseInfo(std::span<const std::uint8_t> pickle)
{
    ResponseInfo info;
    if (!parseResponseInfo(pickle, info))
        return std::nullopt;
    return info;
}

} // namespace quillet::urlcache::chromium
