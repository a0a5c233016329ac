#pragma once
// Writes Firefox disk-cache entry files in the format Firefox itself writes, for
// test fixtures, the profile generator and the benchmarks.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillet::firefoxwriter {

struct Cache2EntryContent {
    std::string key; // e.g. "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1/x"
    std::string data; // the body
    std::uint32_t version = 4;
    std::uint32_t fetchCount = 1;
    std::uint32_t lastFetched = 0;
    std::uint32_t lastModified = 0;
    std::uint32_t frecency = 0;
    std::uint32_t expirationTime = 0xFFFFFFFFu;
    std::uint32_t flags = 0;
    std::vector<std::pair<std::string, std::string>> elements;
};

// The whole file: data, metadata with correct hashes, trailer (two words from
// version 4 on, one word before).
std::string cache2FileBytes(const Cache2EntryContent &content);

// SHA-1 of the key in uppercase hex: the entry's file name.
std::string cache2FileName(const std::string &key);

// A response head as Firefox stores it: status line and headers, CRLF-separated.
std::string responseHead(const std::string &statusLine, const std::vector<std::string> &headers);

} // namespace quillet::firefoxwriter
