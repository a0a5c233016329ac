#pragma once
// Writes Chromium simple-cache files byte for byte as the browser does:
// entry files (`_0`), sparse files (`_s`), the index and the fake index.
// Used by the tests' fixtures, the profile generator and the benchmarks.

#include <win_types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::writer {

// A raw response head in the stored form: each line ended by NUL, plus one
// final NUL. `lines` are the status line and then "Name: value" lines.
std::string storedHeaders(const std::vector<std::string> &lines);

// A pickled HttpResponseInfo (version 3, plain HTTP, extra flags with an
// original response time) followed by the fields the browser writes after
// the headers (peer address and port, connection info, proxy chain).
std::string responseInfoPickle(
    std::int64_t requestTime1601, std::int64_t responseTime1601, std::string_view storedHeaderText);

struct EntryFileOptions {
    bool keySha256 = true; // the browser writes it; older files lack it
    bool crc = true; // CRC-32 of both streams present
};
std::string simpleEntryFile(
    std::string_view key, std::string_view body, std::string_view stream0, EntryFileOptions options = {});

struct SparseRange {
    std::uint64_t offset = 0;
    std::string data;
};
std::string simpleSparseFile(std::string_view key, const std::vector<SparseRange> &ranges);

struct IndexRecord {
    std::uint64_t hash = 0;
    std::int64_t lastUsed1601 = 0; // whole seconds, as the browser keeps them
    std::uint64_t entrySize = 0; // rounded up to 256 when written
};
std::string simpleIndexFile(const std::vector<IndexRecord> &records, std::int64_t cacheLastModified1601);
std::string fakeIndexFile();

// Microseconds since 1601 for a time given in seconds since 1970.
constexpr std::int64_t micros1601FromUnixSeconds(std::int64_t seconds)
{
    return (seconds + plat::kSecondsFrom1601To1970) * 1000000;
}

// Writes `bytes` to `path` (creating or replacing it); false on failure.
bool writeFile(const std::string &path, std::string_view bytes);

} // namespace quillet::writer
